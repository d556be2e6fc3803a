#include "UI/GlassShadow.h"

#include "UI/ImageScale.h"
#include "UI/Palette.h"
#include "UI/SoftShadow.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

int GlassShadow::reach() {
    return static_cast<int>(std::ceil(radius * 2 + offsetDown));
}

GlassShadow::GlassShadow(QWidget* surface, ShapeFunction shape)
    : QWidget(surface->parentWidget()), surface_(surface), shape_(std::move(shape)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    surface->installEventFilter(this);
    // A shadow without its surface has nothing to fall from.
    connect(surface, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    Palette::repaintOnChange(this);
    follow();
}

bool GlassShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GlassShadow::follow() {
    if (surface_ == nullptr) {
        return;
    }
    if (parentWidget() != surface_->parentWidget()) {
        setParent(surface_->parentWidget());
    }
    if (parentWidget() == nullptr) {
        return;
    }
    const int m = reach();
    setGeometry(surface_->geometry().adjusted(-m, -m, m, m));
    setVisible(surface_->isVisible());
    stackUnder(surface_);
}

void GlassShadow::paintEvent(QPaintEvent*) {
    if (surface_ == nullptr) {
        return;
    }
    QPainter painter(this);
    const double ratio = ImageScale::forPainter(painter);
    const QColor colour = Palette::current().glassShadow;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio || cacheColor_ != colour) {
        const int m = reach();
        QPainterPath surfaceShape = shape_(QRectF(surface_->rect()));
        surfaceShape.translate(m, m);
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(Qt::transparent);
        QPainter layer(&cache_);
        layer.setRenderHint(QPainter::Antialiasing);
        SoftShadow::paint(layer, surfaceShape, colour, radius, 0.0, offsetDown);
        // Nothing under the surface itself, where it would show through the glass.
        layer.setCompositionMode(QPainter::CompositionMode_Clear);
        layer.fillPath(surfaceShape, Qt::black);
        cacheColor_ = colour;
    }
    painter.drawImage(QPointF(0, 0), cache_);
}
