#include "Settings/SettingsTabContent.h"

#include "Permissions/InstallRelocationCard.h"
#include "Settings/SettingsSection.h"
#include "UI/KeyboardFocusRing.h"
#include "UI/OutsetWidgetItem.h"
#include "UI/OverlayScrollBar.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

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
    // Not a stop of its own on the Tab path, where it would hold the focus without showing it;
    // tabbing to a control inside still scrolls the control into view.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin bar over the page's right margin: the cards keep the window's full width.
    scrollBar_ = new OverlayScrollBar(this);
    // The window's background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The scroll area follows Tab only between its own controls; Tab from the tab bar into the
    // page, or Shift+Tab back from below, lands here too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && isVisible() && widget()->isAncestorOf(now) &&
            KeyboardFocusRing::isShown(now)) {
            ensureWidgetVisible(now, 0, scrollMargin);
        }
    });
}

void SettingsTabContent::scrollToShow(QWidget* target) {
    // A widget just shown has its place once the layouts have run.
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QWidget>(target)] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (target != nullptr && target->isVisibleTo(widget())) {
                ensureWidgetVisible(target, 0, scrollMargin);
            }
        },
        Qt::QueuedConnection);
}

void SettingsTabContent::addElement(QWidget* element) {
    const int before = layout_->count() - 1; // above the closing stretch
    // Glass cards of their own keep room for their shadows around their place.
    std::optional<QMargins> outsets;
    if (auto* section = qobject_cast<SettingsSection*>(element)) {
        outsets = section->outsets();
    } else if (auto* card = qobject_cast<InstallRelocationCard*>(element)) {
        outsets = card->outsets();
    }
    if (outsets) {
        element->setParent(widget());
        if (widget()->isVisible()) {
            element->show();
        }
        layout_->insertItem(before, new OutsetWidgetItem(element, *outsets));
    } else {
        layout_->insertWidget(before, element);
    }
}
