#include "Settings/SettingsTabContent.h"

#include <QVBoxLayout>

SettingsTabContent::SettingsTabContent(QWidget* parent) : QScrollArea(parent) {
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(column);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    // Short pages keep their elements at the top.
    layout_->addStretch(1);
    setWidget(column);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void SettingsTabContent::addElement(QWidget* element) {
    layout_->insertWidget(layout_->count() - 1, element);
}
