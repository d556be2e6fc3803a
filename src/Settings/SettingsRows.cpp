#include "Settings/SettingsRows.h"

#include "MenuBar/SwitchSwatchImage.h"
#include "Settings/SettingsText.h"
#include "UI/ContinuousCorners.h"
#include "UI/KeyboardFocusRing.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <utility>

namespace {

constexpr int rowSpacing = 8;

QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

class StatusDot : public QWidget {
public:
    explicit StatusDot(const bool* positive) : positive_(positive) {
        setFixedSize(SettingsStatusRow::dotSize, SettingsStatusRow::dotSize);
        Palette::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            resolve(*positive_ ? TextColor::green : TextColor::orange, Palette::current()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    const bool* positive_;
};

} // namespace

SettingsStatusRow::SettingsStatusRow(const QString& title, const QString& status, bool isPositive,
                                     QWidget* parent)
    : QWidget(parent), title_(new SettingsText(title, TextStyle::body)),
      status_(new SettingsText(status, TextStyle::subheadline, TextColor::secondary)),
      dot_(new StatusDot(&isPositive_)), isPositive_(isPositive) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(title_);
    row->addStretch(1);
    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(dotSpacing);
    trailing->addWidget(dot_, 0, Qt::AlignVCenter);
    trailing->addWidget(status_);
    row->addLayout(trailing);
}

QString SettingsStatusRow::title() const {
    return title_->text();
}

QString SettingsStatusRow::status() const {
    return status_->text();
}

void SettingsStatusRow::setStatus(const QString& status, bool isPositive) {
    status_->setText(status);
    isPositive_ = isPositive;
    dot_->update();
}

QRect SettingsStatusRow::dotRect() const {
    return dot_->geometry();
}

SettingsValueRow::SettingsValueRow(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent), title_(new SettingsText(title, TextStyle::body)),
      value_(new SettingsText(value, TextStyle::subheadline, TextColor::secondary)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(title_);
    row->addStretch(1);
    row->addWidget(value_);
}

QString SettingsValueRow::title() const {
    return title_->text();
}

QString SettingsValueRow::value() const {
    return value_->text();
}

void SettingsValueRow::setValue(const QString& value) {
    value_->setText(value);
}

QuickHotkeyRow::QuickHotkeyRow(std::string_view icon, const QString& title, const QString& shortcut,
                               QWidget* parent)
    : QWidget(parent) {
    constexpr double symbolPoints = 12.0;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(10);
    const int symbolHeight = static_cast<int>(std::ceil(SymbolImage::boxSize(symbolPoints)));
    row->addWidget(new SettingsSymbol(icon, QSize(18, symbolHeight),
                                      SymbolImage::boxSize(symbolPoints), TextColor::secondary,
                                      SymbolWeight::semibold));
    row->addWidget(new SettingsText(title, TextStyle::body));
    // A flexible space of at least 8 points; the row's spacing already gives more.
    row->addStretch(1);
    // The footnote style in the desktop's fixed-width family.
    QFont mono = TextStyles::font(TextStyle::footnote);
    mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    mono.setStyleHint(QFont::Monospace);
    row->addWidget(new SettingsText(shortcut, mono, TextColor::secondary));
    Palette::repaintOnChange(this);
}

void QuickHotkeyRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette palette = Palette::current();
    painter.fillRect(QRectF(0, height() - 1.0, width(), 1.0),
                     withOpacity(palette.separator, dividerOpacity));
}

namespace {

// The rows of the profile list stand close together: the one with keyboard focus is tinted and
// ringed inside its edge.
void paintListRowFocus(QPainter& painter, const QWidget& row, const Palette& palette) {
    if (!KeyboardFocusRing::isShown(&row)) {
        return;
    }
    const QRectF box = QRectF(row.rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPainterPath shape =
        ContinuousCorners::roundedRect(box, SwitchProfileRow::focusCornerRadius);
    painter.fillPath(shape, withOpacity(palette.accent, 0.14));
    painter.strokePath(shape, QPen(palette.accent, 1.5));
}

} // namespace

SwitchProfileRow::SwitchProfileRow(SoundProfileID profile, bool isSelected,
                                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), profile_(profile), isSelected_(isSelected) {
    setText(fromUtf8(profile.switchName()));
    setFont(TextStyles::font(TextStyle::body));
    setCursor(Qt::PointingHandCursor);
    // On the Tab path only through the list it belongs to (ArrowKeyFocusGroup).
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    KeyboardFocusRing::follow();
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    Palette::repaintOnChange(this);
}

void SwitchProfileRow::setSelected(bool selected) {
    if (isSelected_ != selected) {
        isSelected_ = selected;
        update();
    }
}

QSize SwitchProfileRow::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double height = std::max(swatchBox, metrics.height());
    return QSizeF(swatchBox + spacing + metrics.horizontalAdvance(text()) + spacing + swatchBox,
                  height)
        .toSize();
}

QSize SwitchProfileRow::minimumSizeHint() const {
    return {static_cast<int>(2 * swatchBox + 2 * spacing), sizeHint().height()};
}

QRectF SwitchProfileRow::checkmarkRect() const {
    const double side = SymbolImage::boxSize(TextStyles::size(TextStyle::body));
    return {width() - side, (height() - side) / 2, side, side};
}

void SwitchProfileRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = Palette::current();
    const double midY = height() / 2.0;

    paintListRowFocus(painter, *this, palette);

    // The menu's swatch, at its own size, centred in its box.
    const QIcon swatch = SwitchSwatchImage::image(profile_);
    const QList<QSize> sizes = swatch.availableSizes();
    const QSize swatchSize = sizes.isEmpty() ? QSize(14, 14) : sizes.first();
    const QRectF swatchRect(
        QPointF((swatchBox - swatchSize.width()) / 2, midY - swatchSize.height() / 2.0),
        QSizeF(swatchSize));
    swatch.paint(&painter, swatchRect.toAlignedRect());

    const double textLeft = swatchBox + spacing;
    const QRectF checkmark = checkmarkRect();
    const double textRight = isSelected_ ? checkmark.left() - spacing : width();
    painter.setPen(palette.primary);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    painter.drawText(QRectF(textLeft, 0, std::max(0.0, textRight - textLeft), height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textRight - textLeft));
    if (isSelected_) {
        SymbolImage::paint(painter, "checkmark", checkmark, palette.secondary,
                           SymbolWeight::regular);
    }
}

namespace {

// A small text button inside a row: the label in the secondary colour, on a faint fill under the
// pointer.
class RowTextButton : public QAbstractButton {
public:
    static constexpr int horizontalPadding = 6;
    static constexpr double focusRingWidth = 2.0;

    explicit RowTextButton(const QString& text, QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setText(text);
        KeyboardFocusRing::follow();
        setFont(TextStyles::font(TextStyle::callout));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        Palette::repaintOnChange(this);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
                      metrics.height() + 2)
            .toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette palette = Palette::current();
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? withOpacity(palette.quaternary, 2.0) : palette.quaternary);
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        // The keyboard's focus shows as the ring every control shows, not as the pointer's fill.
        if (KeyboardFocusRing::isShown(this)) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette.accent, focusRingWidth));
            const double inset = focusRingWidth / 2;
            painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, 4);
        }
        painter.setPen(isDown() || underMouse() ? palette.primary : palette.secondary);
        painter.setFont(font());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

} // namespace

SoundPackRow::SoundPackRow(const QString& packID, const QString& name, bool isSelected,
                           std::function<void()> choose, std::function<void()> remove,
                           QWidget* parent)
    : QAbstractButton(parent), packID_(packID), isSelected_(isSelected),
      removeButton_(new RowTextButton(tr("Remove"), this)) {
    setText(name);
    setToolTip(name);
    setFont(TextStyles::font(TextStyle::body));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    removeButton_->setAccessibleName(tr("Remove %1").arg(name));
    KeyboardFocusRing::follow();
    connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] {
        if (choose) {
            choose();
        }
    });
    connect(removeButton_, &QAbstractButton::clicked, this, [remove = std::move(remove)] {
        if (remove) {
            remove();
        }
    });
    Palette::repaintOnChange(this);
}

void SoundPackRow::setSelected(bool selected) {
    if (isSelected_ != selected) {
        isSelected_ = selected;
        update();
    }
}

QSize SoundPackRow::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QSize button = removeButton_->sizeHint();
    const double height = std::max(
        {SwitchProfileRow::swatchBox, metrics.height(), static_cast<double>(button.height())});
    return QSizeF(SwitchProfileRow::swatchBox + SwitchProfileRow::spacing +
                      metrics.horizontalAdvance(text()) + SwitchProfileRow::spacing +
                      SwitchProfileRow::swatchBox + SwitchProfileRow::spacing + button.width(),
                  height)
        .toSize();
}

QSize SoundPackRow::minimumSizeHint() const {
    return {static_cast<int>(2 * SwitchProfileRow::swatchBox + 3 * SwitchProfileRow::spacing) +
                removeButton_->sizeHint().width(),
            sizeHint().height()};
}

void SoundPackRow::resizeEvent(QResizeEvent*) {
    const QSize button = removeButton_->sizeHint();
    removeButton_->setGeometry(width() - button.width(), (height() - button.height()) / 2,
                               button.width(), button.height());
}

QRectF SoundPackRow::checkmarkRect() const {
    const double side = SymbolImage::boxSize(TextStyles::size(TextStyle::body));
    const double right = removeButton_->geometry().left() - SwitchProfileRow::spacing;
    return {right - side, (height() - side) / 2, side, side};
}

void SoundPackRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = Palette::current();
    const double midY = height() / 2.0;

    paintListRowFocus(painter, *this, palette);

    const QIcon swatch = SwitchSwatchImage::soundPackImage();
    const QList<QSize> sizes = swatch.availableSizes();
    const QSize swatchSize = sizes.isEmpty() ? QSize(14, 14) : sizes.first();
    swatch.paint(&painter, QRectF(QPointF((SwitchProfileRow::swatchBox - swatchSize.width()) / 2,
                                          midY - swatchSize.height() / 2.0),
                                  QSizeF(swatchSize))
                               .toAlignedRect());

    const double textLeft = SwitchProfileRow::swatchBox + SwitchProfileRow::spacing;
    const QRectF checkmark = checkmarkRect();
    const double textRight =
        (isSelected_ ? checkmark.left() : checkmark.right()) - SwitchProfileRow::spacing;
    painter.setPen(palette.primary);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    painter.drawText(QRectF(textLeft, 0, std::max(0.0, textRight - textLeft), height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textRight - textLeft));
    if (isSelected_) {
        SymbolImage::paint(painter, "checkmark", checkmark, palette.secondary,
                           SymbolWeight::regular);
    }
}
