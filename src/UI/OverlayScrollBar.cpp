#include "UI/OverlayScrollBar.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea* area)
    : QWidget(area), area_(area), bar_(area->verticalScrollBar()),
      fade_(new QVariantAnimation(this)) {
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    Palette::repaintOnChange(this);
    linger_.setSingleShot(true);
    linger_.setInterval(lingerMs);
    connect(&linger_, &QTimer::timeout, this, [this] {
        if (!pointerOnBar_ && !grabbedAt_) {
            fadeTo(0.0);
        }
    });
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        setVisible(opacity_ > 0.0);
        update();
    });
    // The hidden bar still follows the page: its range and value are the area's.
    connect(bar_, &QScrollBar::valueChanged, this, [this] {
        reveal();
        update();
    });
    connect(bar_, &QScrollBar::rangeChanged, this, [this] {
        if (!scrolls()) {
            fade_->stop();
            opacity_ = 0.0;
            hide();
        }
        update();
    });
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    hide();
    place();
}

bool OverlayScrollBar::scrolls() const {
    return bar_->maximum() > bar_->minimum();
}

void OverlayScrollBar::place() {
    if (area_ == nullptr) {
        return;
    }
    const QRect page = area_->viewport()->geometry();
    setGeometry(page.right() + 1 - barWidth, page.top(), barWidth, page.height());
    raise();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        place();
        break;
    case QEvent::Enter:
        if (area_ != nullptr && watched == area_->viewport()) {
            pointerOnPage_ = true;
            reveal();
        }
        break;
    case QEvent::Leave:
        if (area_ != nullptr && watched == area_->viewport()) {
            pointerOnPage_ = false;
            linger_.start();
        }
        break;
    default:
        break;
    }
    return false;
}

void OverlayScrollBar::reveal() {
    if (!scrolls()) {
        return;
    }
    fadeTo(1.0);
    // Kept while the pointer is over the page or the bar.
    if (pointerOnPage_ || pointerOnBar_) {
        linger_.stop();
    } else {
        linger_.start();
    }
}

void OverlayScrollBar::fadeTo(double target) {
    if (fade_->state() == QAbstractAnimation::Running && fade_->endValue().toDouble() == target) {
        return;
    }
    if (opacity_ == target) {
        return;
    }
    fade_->stop();
    fade_->setStartValue(opacity_);
    fade_->setEndValue(target);
    fade_->setDuration(target > opacity_ ? fadeInMs : fadeOutMs);
    if (target > 0.0) {
        show();
        raise();
    }
    fade_->start();
}

QRectF OverlayScrollBar::thumbRect() const {
    const double range = bar_->maximum() - bar_->minimum();
    const double pageStep = std::max(1, bar_->pageStep());
    const double track = height() - 2 * edgeInset;
    const double length =
        std::clamp(track * pageStep / (range + pageStep), minimumThumbLength, track);
    const double progress = range > 0 ? (bar_->value() - bar_->minimum()) / range : 0.0;
    const double width = pointerOnBar_ || grabbedAt_ ? thumbWidth + 2 : thumbWidth;
    return {this->width() - edgeInset - width, edgeInset + (track - length) * progress, width,
            length};
}

void OverlayScrollBar::paintEvent(QPaintEvent*) {
    if (!scrolls() || opacity_ <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.fillPath(ContinuousCorners::capsule(thumbRect()), Palette::current().tertiary);
}

void OverlayScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !scrolls()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QRectF thumb = thumbRect();
    const double y = event->position().y();
    if (y >= thumb.top() && y <= thumb.bottom()) {
        grabbedAt_ = y - thumb.top();
    } else {
        bar_->triggerAction(y < thumb.top() ? QAbstractSlider::SliderPageStepSub
                                            : QAbstractSlider::SliderPageStepAdd);
    }
    update();
}

void OverlayScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (!grabbedAt_) {
        return;
    }
    const QRectF thumb = thumbRect();
    const double travel = height() - 2 * edgeInset - thumb.height();
    if (travel <= 0) {
        return;
    }
    const double top = event->position().y() - *grabbedAt_ - edgeInset;
    const double share = std::clamp(top / travel, 0.0, 1.0);
    bar_->setValue(bar_->minimum() +
                   static_cast<int>(std::lround(share * (bar_->maximum() - bar_->minimum()))));
}

void OverlayScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        grabbedAt_.reset();
        linger_.start();
        update();
    }
}

void OverlayScrollBar::enterEvent(QEnterEvent* event) {
    pointerOnBar_ = true;
    reveal();
    update();
    QWidget::enterEvent(event);
}

void OverlayScrollBar::leaveEvent(QEvent* event) {
    pointerOnBar_ = false;
    linger_.start();
    update();
    QWidget::leaveEvent(event);
}
