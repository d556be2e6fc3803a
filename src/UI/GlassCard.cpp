#include "UI/GlassCard.h"

#include "UI/GlassShadow.h"
#include "UI/Palette.h"
#include "UI/ZumvexGlass.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

GlassCard::GlassCard(const ContentBuilder& content, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setSpacing(spacing);
    column_->setContentsMargins(padding, padding, padding, padding);
    content_ = content ? content() : QList<QWidget*>{};
    for (QWidget* element : content_) {
        // An element that can grow takes the card's width (a row, a wrapping text); one that
        // cannot sits at the leading edge. Aligning a growing one too would hold it to its
        // preferred width while its height is worked out for the full width, cutting off text.
        const bool grows = (element->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag) &&
                           element->maximumWidth() == QWIDGETSIZE_MAX;
        column_->addWidget(element, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    Palette::repaintOnChange(this);
    if (parent != nullptr) {
        shadow_ = new GlassShadow(this, &ZumvexGlass::cardShape);
    }
}

void GlassCard::changeEvent(QEvent* event) {
    // A card put into a window after it was made gets its shadow there.
    if (event->type() == QEvent::ParentChange && shadow_ == nullptr && parentWidget() != nullptr) {
        shadow_ = new GlassShadow(this, &ZumvexGlass::cardShape);
    }
    QWidget::changeEvent(event);
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZumvexGlass::paint(painter, QRectF(rect()), &ZumvexGlass::cardShape, ZumvexGlass::cardStyle(),
                       Palette::current());
}
