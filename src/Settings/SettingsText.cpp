#include "Settings/SettingsText.h"

#include "UI/KeyboardFocusRing.h"
#include "UI/Palette.h"

#include <QCheckBox>
#include <QPainter>
#include <QStyle>

QColor resolve(TextColor color, const Palette& palette) {
    switch (color) {
    case TextColor::primary:
        return palette.primary;
    case TextColor::secondary:
        return palette.secondary;
    case TextColor::tertiary:
        return palette.tertiary;
    case TextColor::orange:
        return palette.badge;
    case TextColor::red:
        return palette.error;
    case TextColor::green:
        return palette.isDark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    }
    return palette.primary;
}

SettingsText::SettingsText(const QString& text, const QFont& font, TextColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    Palette::repaintOnChange(this);
}

SettingsText::SettingsText(const QString& text, TextStyle style, TextColor color, QWidget* parent)
    : SettingsText(text, TextStyles::font(style), color, parent) {}

SettingsText* SettingsText::note(const QString& text, TextColor color) {
    auto* label = new SettingsText(text, TextStyle::footnote, color);
    label->setWordWrap(true);
    return label;
}

void SettingsText::setTextColor(TextColor color) {
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void SettingsText::paintEvent(QPaintEvent*) {
    // QLabel would take the disabled colour from the widget palette; the text keeps its own.
    QPainter painter(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, resolve(color_, Palette::current()));
    int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    style()->drawItemText(&painter, contentsRect(), flags, palette, true, text(),
                          QPalette::WindowText);
}

SettingsSymbol::SettingsSymbol(std::string_view name, QSize box, double side, TextColor color,
                               SymbolWeight weight, QWidget* parent)
    : QWidget(parent), name_(name), side_(side), color_(color), weight_(weight) {
    setFixedSize(box);
    Palette::repaintOnChange(this);
}

void SettingsSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(QPointF((width() - side_) / 2, (height() - side_) / 2), QSizeF(side_, side_));
    SymbolImage::paint(painter, name_, box, resolve(color_, Palette::current()), weight_);
}

SettingsProminentButton::SettingsProminentButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    QFont font = TextStyles::font(TextStyle::body);
    font.setWeight(QFont::Medium);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Like the glass buttons: the focus ring appears for Tab, not after a click.
    setFocusPolicy(Qt::TabFocus);
    KeyboardFocusRing::follow();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Palette::repaintOnChange(this);
}

QSize SettingsProminentButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(text()) + 28, metrics.height() + 12).toSize();
}

void SettingsProminentButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsProminentButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = Palette::current();
    QColor fill = palette.accent;
    if (isDown()) {
        fill = fill.darker(115);
    } else if (hovered_) {
        fill = fill.lighter(110);
    }
    if (!isEnabled()) {
        fill = withOpacity(fill, 0.45);
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (KeyboardFocusRing::isShown(this)) {
        // The accent would not show on the accent fill: a white ring inside the edge.
        const QRectF ring = box.adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 2));
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

QCheckBox* settingsToggle(const QString& text) {
    auto* toggle = new QCheckBox(text);
    toggle->setFont(TextStyles::font(TextStyle::body));
    toggle->setCursor(Qt::PointingHandCursor);
    return toggle;
}

namespace {

class Divider : public QWidget {
public:
    Divider() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Palette::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::current().separator);
    }
};

} // namespace

QWidget* settingsDivider() {
    return new Divider;
}
