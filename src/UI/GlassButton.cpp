#include "UI/GlassButton.h"

#include "UI/ContinuousCorners.h"
#include "UI/KeyboardFocusRing.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "UI/ZumvexGlass.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr double symbolSpacing = 5;
// One turn of the spinner.
constexpr int spinnerPeriod = 900; // ms

QFont labelFont() {
    return TextStyles::systemFont(GlassButton::fontSize, QFont::Medium);
}

} // namespace

GlassButton::GlassButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style), spinner_(new QVariantAnimation(this)) {
    setText(text);
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnChange(this);
    KeyboardFocusRing::follow();
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(spinnerPeriod);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        spinnerAngle_ = value.toDouble();
        update();
    });
}

void GlassButton::setStyle(Style style) {
    style_ = style;
    update();
}

void GlassButton::setSymbol(const std::string& name) {
    symbol_ = name;
    updateGeometry();
    update();
}

void GlassButton::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy_) {
        spinner_->start();
    } else {
        spinner_->stop();
        spinnerAngle_ = 0;
    }
    update();
}

QSize GlassButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(text());
    if (!symbol_.empty()) {
        width += SymbolImage::boxSize(fontSize) + symbolSpacing;
    }
    const double height = std::max(metrics.height(), spinnerSide);
    return QSize(static_cast<int>(std::ceil(width)) + 2 * horizontalPadding,
                 static_cast<int>(std::ceil(height)) + 2 * verticalPadding);
}

void GlassButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlassButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlassButton::paintEvent(QPaintEvent*) {
    const Palette palette = Palette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled buttons fade as one layer, label and surface together.
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor labelColor = palette.primary;
    const bool pressed = isDown() && isEnabled();
    const bool hovered = hovered_ && isEnabled();
    if (style_ == Style::prominent) {
        QColor fill = palette.accent;
        if (pressed) {
            fill = fill.darker(115);
        } else if (hovered) {
            fill = fill.lighter(108);
        }
        painter.fillPath(ContinuousCorners::capsule(bounds), fill);
        labelColor = Qt::white;
    } else {
        ZumvexGlass::Interaction interaction;
        interaction.hovered = hovered;
        interaction.pressed = pressed;
        ZumvexGlass::paint(painter, bounds, &ContinuousCorners::capsule,
                           ZumvexGlass::interactiveStyle(), palette, interaction);
    }

    if (KeyboardFocusRing::isShown(this)) {
        // A ring shows where Space will act. On the accent fill the
        // accent would not show, so the prominent kind gets a white one inside its edge.
        const bool onAccent = style_ == Style::prominent;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(onAccent ? QColor(255, 255, 255, 220) : palette.accent, 2));
        painter.drawPath(ContinuousCorners::capsule(bounds.adjusted(
            onAccent ? 2 : 1, onAccent ? 2 : 1, onAccent ? -2 : -1, onAccent ? -2 : -1)));
    }

    if (busy_) {
        // A small spinner: an open arc turning in the label's colour.
        const QRectF box(
            QPointF(width() / 2.0 - spinnerSide / 2.0, height() / 2.0 - spinnerSide / 2.0),
            QSizeF(spinnerSide, spinnerSide));
        QPen pen(labelColor, 1.8, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(box.adjusted(1, 1, -1, -1), static_cast<int>(-spinnerAngle_ * 16),
                        270 * 16);
        return;
    }

    const QFontMetricsF metrics(font());
    const double symbolSide = symbol_.empty() ? 0 : SymbolImage::boxSize(fontSize);
    const double contentWidth =
        metrics.horizontalAdvance(text()) + (symbol_.empty() ? 0 : symbolSide + symbolSpacing);
    double x = std::max(double(horizontalPadding), (width() - contentWidth) / 2.0);
    if (!symbol_.empty()) {
        SymbolImage::paint(painter, symbol_,
                           QRectF(x, (height() - symbolSide) / 2.0, symbolSide, symbolSide),
                           labelColor, SymbolWeight::medium);
        x += symbolSide + symbolSpacing;
    }
    painter.setFont(font());
    painter.setPen(labelColor);
    painter.drawText(QRectF(x, 0, width() - x - horizontalPadding / 2.0, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
