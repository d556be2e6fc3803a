#include "TypingVisualizer/KeyboardVisualizerView.h"

#include "Core/KeyFormatter.h"
#include "Core/VirtualKeyCode.h"
#include "TypingVisualizer/KeyboardLayout.h"
#include "UI/ContinuousCorners.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr double platePadding = 8.0;
constexpr double caseHorizontalPadding = 14.0;
constexpr double caseVerticalPadding = 12.0;
constexpr double caseCornerExtra = 4.0;
constexpr double shadowOpacity = 0.45;
constexpr double shadowBlurRadius = 16.0;
constexpr double shadowOffsetDown = 8.0;

QColor toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

Color mix(const Color& from, const Color& to, double amount) {
    const auto lerp = [amount](double a, double b) {
        return a + (b - a) * amount;
    };
    return Color{lerp(from.red, to.red), lerp(from.green, to.green), lerp(from.blue, to.blue),
                 lerp(from.opacity, to.opacity)};
}

double rowsStart(const KeyboardRow& row) {
    // An indent is a spacer in the row, so one key spacing follows it.
    return row.indentUnits > 0
               ? row.indentUnits * KeyboardLayout::indentUnitWidth + KeyboardLayout::keySpacing
               : 0.0;
}

QSizeF rowsBlockSize() {
    const auto& rows = KeyboardLayout::rows();
    double width = 0.0;
    for (const auto& row : rows) {
        double x = rowsStart(row);
        for (const auto& key : row.keys) {
            x += key.widthUnits * KeyboardLayout::keyUnitWidth + KeyboardLayout::keySpacing;
        }
        if (!row.keys.empty()) {
            x -= KeyboardLayout::keySpacing;
        }
        width = std::max(width, x);
    }
    const auto count = static_cast<double>(rows.size());
    const double height =
        count * KeyboardLayout::rowHeight + std::max(count - 1.0, 0.0) * KeyboardLayout::rowSpacing;
    return {width, height};
}

// Three box blurs in a row come close to a Gaussian with standard deviation `sigma`.
void blurAlpha(std::vector<float>& alpha, int width, int height, double sigma) {
    const int radius = std::max(
        1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<float> line(static_cast<std::size_t>(std::max(width, height)));
    const auto pass = [&](int length, int lines, auto at) {
        const float scale = 1.0f / static_cast<float>(2 * radius + 1);
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < length; ++i) {
                line[static_cast<std::size_t>(i)] = at(l, i);
            }
            float sum = 0.0f;
            const auto sample = [&](int i) {
                return i < 0 || i >= length ? 0.0f : line[static_cast<std::size_t>(i)];
            };
            for (int i = -radius; i <= radius; ++i) {
                sum += sample(i);
            }
            for (int i = 0; i < length; ++i) {
                at(l, i) = sum * scale;
                sum += sample(i + radius + 1) - sample(i - radius);
            }
        }
    };
    const auto horizontal = [&](int y, int x) -> float& {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    };
    const auto vertical = [&](int x, int y) -> float& {
        return horizontal(y, x);
    };
    for (int round = 0; round < 3; ++round) {
        pass(width, height, horizontal);
        pass(height, width, vertical);
    }
}

QEasingCurve easeOut() {
    // The common ease-out timing curve, cubic Bezier (0, 0) (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

KeyboardVisualizerView::KeyboardVisualizerView(KeyCodeSet pressedKeyCodes, VisualizerTheme theme,
                                               double keyCornerRadius, double frameCornerRadius,
                                               QWidget* parent)
    : QWidget(parent), pressedKeyCodes_(std::move(pressedKeyCodes)), theme_(theme),
      keyCornerRadius_(keyCornerRadius), frameCornerRadius_(frameCornerRadius) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    buildKeyCaps();
    resize(sizeHint());
}

KeyboardVisualizerView::~KeyboardVisualizerView() = default;

void KeyboardVisualizerView::buildKeyCaps() {
    const QPointF origin(caseHorizontalPadding + platePadding, caseVerticalPadding + platePadding);
    double y = 0.0;
    for (const auto& row : KeyboardLayout::rows()) {
        double x = rowsStart(row);
        for (const auto& key : row.keys) {
            const double width = key.widthUnits * KeyboardLayout::keyUnitWidth;
            // A key without a code is only a gap of its width.
            if (key.keyCode) {
                KeyCap cap;
                cap.keyCode = *key.keyCode;
                cap.rect = QRectF(origin + QPointF(x, y), QSizeF(width, KeyboardLayout::rowHeight));
                if (const auto label = KeyFormatter::visualizerLabel(cap.keyCode)) {
                    cap.label =
                        QString::fromUtf8(label->data(), static_cast<qsizetype>(label->size()));
                }
                cap.pressed = isKeyPressed(cap.keyCode);
                cap.progress = cap.pressed ? 1.0 : 0.0;
                keyCaps_.push_back(std::move(cap));
            }
            x += width + KeyboardLayout::keySpacing;
        }
        y += KeyboardLayout::rowHeight + KeyboardLayout::rowSpacing;
    }
}

QSizeF KeyboardVisualizerView::keyboardSize() {
    const QSizeF rows = rowsBlockSize();
    return {rows.width() + 2 * platePadding + 2 * caseHorizontalPadding,
            rows.height() + 2 * platePadding + 2 * caseVerticalPadding};
}

QSize KeyboardVisualizerView::sizeHint() const {
    const QSizeF size = keyboardSize();
    return QSizeF(size.width() + 2 * shadowMargin, size.height() + 2 * shadowMargin).toSize();
}

QRectF KeyboardVisualizerView::keyboardRect() const {
    const QSizeF size = keyboardSize();
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QPainterPath KeyboardVisualizerView::keyboardShape() const {
    return ContinuousCorners::roundedRect(keyboardRect(), frameCornerRadius_ + caseCornerExtra);
}

QRectF KeyboardVisualizerView::capRect(const KeyCap& cap) const {
    return cap.rect.translated(keyboardRect().topLeft());
}

std::optional<QRectF> KeyboardVisualizerView::keyRect(std::uint16_t keyCode) const {
    for (const auto& cap : keyCaps_) {
        if (cap.keyCode == keyCode) {
            return capRect(cap);
        }
    }
    return std::nullopt;
}

bool KeyboardVisualizerView::isKeyPressed(std::uint16_t keyCode) const {
    if (pressedKeyCodes_.contains(keyCode)) {
        return true;
    }
    // The layout has no forward-delete key; it lights Delete instead.
    return keyCode == VirtualKeyCode::deleteKey &&
           pressedKeyCodes_.contains(VirtualKeyCode::forwardDelete);
}

bool KeyboardVisualizerView::isAnimating() const {
    return std::any_of(keyCaps_.begin(), keyCaps_.end(), [](const KeyCap& cap) {
        return cap.animation != nullptr && cap.animation->state() == QAbstractAnimation::Running;
    });
}

double KeyboardVisualizerView::labelFontSize(const QString& label, double keyWidth) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, label);
    int characters = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++characters;
    }
    const double size =
        characters > 1 ? std::min(keyWidth * 0.28, 8.5) : std::min(keyWidth * 0.52, 11.0);
    return std::max(size, smallestLabel);
}

double KeyboardVisualizerView::contrastRatio(const Color& a, const Color& b) {
    const auto luminance = [](const Color& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
               0.0722 * linear(colour.blue);
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

Color KeyboardVisualizerView::labelColor() {
    static const Color colour = [] {
        const Color text = VisualizerTheme::keyboardTextColor();
        const Color cap = VisualizerTheme::keyboardKeyColor();
        // Lighter than the cap, so towards white: the least change that reads.
        double low = 0.0;
        double high = 1.0;
        for (int step = 0; step < 20 && contrastRatio(text, cap) < labelContrast; ++step) {
            const double middle = (low + high) / 2;
            if (contrastRatio(mix(text, Color::grey(1.0), middle), cap) < labelContrast) {
                low = middle;
            } else {
                high = middle;
            }
        }
        return contrastRatio(text, cap) < labelContrast ? mix(text, Color::grey(1.0), high) : text;
    }();
    return colour;
}

void KeyboardVisualizerView::setPressedKeyCodes(const KeyCodeSet& pressedKeyCodes) {
    pressedKeyCodes_ = pressedKeyCodes;
    for (auto& cap : keyCaps_) {
        applyPressedState(cap, isKeyPressed(cap.keyCode));
    }
}

void KeyboardVisualizerView::setTheme(VisualizerTheme theme) {
    theme_ = theme;
    // Only the accent-coloured caps look different in another theme.
    for (const auto& cap : keyCaps_) {
        if (cap.progress > 0.0) {
            updateKeyCap(cap);
        }
    }
}

void KeyboardVisualizerView::applyPressedState(KeyCap& cap, bool pressed) {
    if (cap.pressed == pressed) {
        return;
    }
    cap.pressed = pressed;
    const double target = pressed ? 1.0 : 0.0;
    if (!isVisible()) {
        // Nothing on screen to animate: take the new look at once, without timers.
        if (cap.animation != nullptr) {
            cap.animation->stop();
        }
        cap.progress = target;
        return;
    }
    if (cap.animation == nullptr) {
        cap.animation = new QVariantAnimation(this);
        cap.animation->setDuration(static_cast<int>(pressAnimationSeconds * 1000));
        cap.animation->setEasingCurve(easeOut());
        const auto index = static_cast<std::size_t>(&cap - keyCaps_.data());
        connect(cap.animation, &QVariantAnimation::valueChanged, this,
                [this, index](const QVariant& value) {
                    keyCaps_[index].progress = value.toDouble();
                    updateKeyCap(keyCaps_[index]);
                });
    }
    // A change in mid-flight starts from the look shown now.
    cap.animation->stop();
    cap.animation->setStartValue(cap.progress);
    cap.animation->setEndValue(target);
    cap.animation->start();
}

void KeyboardVisualizerView::updateKeyCap(const KeyCap& cap) {
    update(capRect(cap).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void KeyboardVisualizerView::hideEvent(QHideEvent* event) {
    for (auto& cap : keyCaps_) {
        if (cap.animation != nullptr) {
            cap.animation->stop();
        }
        cap.progress = cap.pressed ? 1.0 : 0.0;
    }
    QWidget::hideEvent(event);
}

void KeyboardVisualizerView::resizeEvent(QResizeEvent* event) {
    background_ = QPixmap();
    QWidget::resizeEvent(event);
}

const QPixmap& KeyboardVisualizerView::background(double devicePixelRatio) {
    if (!background_.isNull() && qFuzzyCompare(background_.devicePixelRatio(), devicePixelRatio)) {
        return background_;
    }
    const QSize pixels = (QSizeF(size()) * devicePixelRatio).toSize();
    const QRectF caseRect = keyboardRect();
    const QPainterPath casePath = keyboardShape();

    // The shadow: the case's shape in black, moved down and blurred.
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(casePath.translated(0, shadowOffsetDown), Qt::black);
    }
    std::vector<float> alpha(static_cast<std::size_t>(pixels.width()) *
                             static_cast<std::size_t>(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shadow.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            alpha[static_cast<std::size_t>(y * pixels.width() + x)] =
                static_cast<float>(qAlpha(line[x]));
        }
    }
    // A blur radius counts about two standard deviations.
    blurAlpha(alpha, pixels.width(), pixels.height(), shadowBlurRadius / 2 * devicePixelRatio);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const float value = alpha[static_cast<std::size_t>(y * pixels.width() + x)];
            line[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(value * shadowOpacity)));
        }
    }

    QPainter painter(&shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(devicePixelRatio, devicePixelRatio);
    painter.fillPath(casePath, toQColor(VisualizerTheme::keyboardBackground()));
    const QRectF plateRect = caseRect.adjusted(caseHorizontalPadding, caseVerticalPadding,
                                               -caseHorizontalPadding, -caseVerticalPadding);
    painter.fillPath(ContinuousCorners::roundedRect(plateRect, frameCornerRadius_),
                     toQColor(VisualizerTheme::keyboardFrameColor()));
    painter.end();

    background_ = QPixmap::fromImage(shadow);
    background_.setDevicePixelRatio(devicePixelRatio);
    return background_;
}

void KeyboardVisualizerView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const double devicePixelRatio = painter.device()->devicePixelRatioF();
    // As its own window the view replaces what was drawn before; inside another widget (the
    // settings' preview) its clear margins must let the parent show through, not punch holes.
    if (isWindow()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter.drawPixmap(event->rect(), background(devicePixelRatio),
                       QRectF(QRectF(event->rect()).topLeft() * devicePixelRatio,
                              QSizeF(event->rect().size()) * devicePixelRatio));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF dirty = QRectF(event->rect());
    for (const auto& cap : keyCaps_) {
        if (capRect(cap).intersects(dirty)) {
            paintKeyCap(painter, cap);
        }
    }
}

void KeyboardVisualizerView::paintKeyCap(QPainter& painter, const KeyCap& cap) const {
    const QRectF rect = capRect(cap);
    const double p = cap.progress;

    const Color body = mix(VisualizerTheme::keyboardKeyColor(), theme_.keyboardActiveKeyColor(), p);
    painter.fillPath(ContinuousCorners::roundedRect(rect, keyCornerRadius_), toQColor(body));

    // The border lies entirely inside the cap's edge.
    const double lineWidth = 0.5 + 0.5 * p;
    const Color border =
        mix(VisualizerTheme::keyboardKeyBorderColor(), theme_.accentColor().withOpacity(0.55), p);
    const double inset = lineWidth / 2;
    painter.strokePath(ContinuousCorners::roundedRect(rect.adjusted(inset, inset, -inset, -inset),
                                                      std::max(keyCornerRadius_ - inset, 0.0)),
                       QPen(toQColor(border), lineWidth));

    if (!cap.label.isEmpty()) {
        const Color text = mix(labelColor(), theme_.keyboardActiveTextColor(), p);
        double pixelSize = labelFontSize(cap.label, rect.width());
        QFont font = this->font();
        font.setWeight(QFont::Medium);
        font.setStyleStrategy(QFont::PreferAntialias);
        const double pointsPerPixel = 72.0 / logicalDpiY();
        font.setPointSizeF(pixelSize * pointsPerPixel);
        // One line; shrink down to 0.6 of the size before cutting the label short.
        const double available = rect.width() - 2.0;
        const double smallest = pixelSize * 0.6;
        const double textWidth = QFontMetricsF(font, this).horizontalAdvance(cap.label);
        if (textWidth > available) {
            pixelSize = std::max(smallest, pixelSize * available / textWidth);
            font.setPointSizeF(pixelSize * pointsPerPixel);
            // Hinted glyphs grow in whole pixels, so the proportional size may still be a little
            // too wide: smaller steps until the label fits, rather than an ellipsis.
            while (pixelSize > smallest &&
                   QFontMetricsF(font, this).horizontalAdvance(cap.label) > available) {
                pixelSize = std::max(smallest, pixelSize - 0.25);
                font.setPointSizeF(pixelSize * pointsPerPixel);
            }
        }
        const QString shown =
            QFontMetricsF(font, this).elidedText(cap.label, Qt::ElideRight, available);
        painter.setFont(font);
        painter.setPen(toQColor(text));
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    } else if (cap.keyCode == VirtualKeyCode::space) {
        const double markWidth = std::min(rect.width() * 0.55, 44.0);
        const QRectF mark(rect.center() - QPointF(markWidth / 2, 1.0), QSizeF(markWidth, 2.0));
        const double opacity = 0.35 + (0.85 - 0.35) * p;
        painter.fillPath(ContinuousCorners::capsule(mark),
                         toQColor(VisualizerTheme::keyboardTextColor().withOpacity(opacity)));
    }
}
