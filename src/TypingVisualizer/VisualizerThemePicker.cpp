#include "TypingVisualizer/VisualizerThemePicker.h"

#include "TypingVisualizer/VisualizerThemeSwatch.h"
#include "UI/ContinuousCorners.h"
#include "UI/FadedPainting.h"
#include "UI/KeyboardFocusRing.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int columns = 5;
constexpr int rows = 2;
// Room around the grid for the selected swatch's glow.
constexpr double glowMargin = VisualizerThemeSwatch::glowRadius;

QFont titleFont() {
    return TextStyles::systemFont(VisualizerThemePicker::titlePoints, QFont::Medium);
}

} // namespace

VisualizerThemePicker::VisualizerThemePicker(VisualizerTheme selection, bool isEnabled,
                                             QWidget* parent)
    : QWidget(parent), selection_(selection), keyboardCell_(selection) {
    setEnabled(isEnabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    Palette::repaintOnChange(this);
    KeyboardFocusRing::follow();
}

void VisualizerThemePicker::setSelection(VisualizerTheme theme) {
    selection_ = theme;
    update();
}

double VisualizerThemePicker::cellHeight() const {
    return swatchHeight + stackSpacing + std::ceil(QFontMetricsF(titleFont()).height());
}

QRectF VisualizerThemePicker::cellRect(VisualizerTheme theme) const {
    const auto index = static_cast<int>(theme.index());
    const double gridWidth = width() - 2 * glowMargin;
    const double columnWidth = (gridWidth - spacing * (columns - 1)) / columns;
    const int column = index % columns;
    const int row = index / columns;
    return {glowMargin + column * (columnWidth + spacing),
            glowMargin + row * (cellHeight() + spacing), columnWidth, cellHeight()};
}

QRectF VisualizerThemePicker::swatchRect(VisualizerTheme theme) const {
    const QRectF cell = cellRect(theme);
    return {cell.left(), cell.top(), cell.width(), swatchHeight};
}

std::optional<VisualizerTheme> VisualizerThemePicker::themeAt(QPointF point) const {
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        if (cellRect(theme).contains(point)) {
            return theme;
        }
    }
    return std::nullopt;
}

QSize VisualizerThemePicker::sizeHint() const {
    return {360, minimumSizeHint().height()};
}

QSize VisualizerThemePicker::minimumSizeHint() const {
    return QSizeF(minimumColumnWidth * columns + spacing * (columns - 1) + 2 * glowMargin,
                  cellHeight() * rows + spacing * (rows - 1) + 2 * glowMargin)
        .toSize();
}

void VisualizerThemePicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = themeAt(event->position());
    }
}

void VisualizerThemePicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto pressed = pressed_;
    pressed_.reset();
    if (pressed && themeAt(event->position()) == pressed) {
        assign(*pressed);
    }
}

void VisualizerThemePicker::assign(VisualizerTheme theme) {
    selection_ = theme;
    keyboardCell_ = theme;
    update();
    emit selectionAssigned(theme);
}

void VisualizerThemePicker::focusInEvent(QFocusEvent* event) {
    // The keyboard comes in at the chosen theme.
    keyboardCell_ = selection_;
    QWidget::focusInEvent(event);
}

void VisualizerThemePicker::keyPressEvent(QKeyEvent* event) {
    const auto index = static_cast<int>(keyboardCell_.index());
    const int column = index % columns;
    const int row = index / columns;
    int next = index;
    switch (event->key()) {
    case Qt::Key_Left:
        next = row * columns + std::max(0, column - 1);
        break;
    case Qt::Key_Right:
        next = row * columns + std::min(columns - 1, column + 1);
        break;
    case Qt::Key_Up:
        next = std::max(0, row - 1) * columns + column;
        break;
    case Qt::Key_Down:
        next = std::min(rows - 1, row + 1) * columns + column;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) {
            assign(keyboardCell_);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    keyboardCell_ = VisualizerTheme::allCases()[static_cast<std::size_t>(next)];
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    update();
}

void VisualizerThemePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFaded(*this, painter, isEnabled() ? 1.0 : disabledOpacity,
               [this](QPainter& layer) { paintCells(layer); });
    if (KeyboardFocusRing::isShown(this)) {
        const QRectF ring = cellRect(keyboardCell_).adjusted(-2, -2, 2, 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(Palette::current().accent, 0.8), 2));
        painter.drawPath(
            ContinuousCorners::roundedRect(ring, VisualizerThemeSwatch::cornerRadius + 2));
    }
}

void VisualizerThemePicker::paintCells(QPainter& painter) const {
    const Palette palette = Palette::current();
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        const bool selected = theme == selection_;
        VisualizerThemeSwatch::paint(painter, swatchRect(theme), theme, selected, palette);
        const QRectF cell = cellRect(theme);
        const QRectF titleRect(cell.left(), cell.top() + swatchHeight + stackSpacing, cell.width(),
                               cell.height() - swatchHeight - stackSpacing);
        const QString title = theme.displayName();
        const QFont font =
            TextStyles::fitted(titleFont(), title, titleRect.width(), minimumTitleScale);
        const QString shown =
            QFontMetricsF(font).elidedText(title, Qt::ElideRight, titleRect.width());
        QColor colour = selected ? palette.primary : palette.secondary;
        if (!isEnabled()) {
            colour = palette.tertiary;
        }
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
}
