#include "TypingVisualizer/VisualizerPositionPicker.h"

#include "TypingVisualizer/VisualizerPositionIcon.h"
#include "UI/ContinuousCorners.h"
#include "UI/FadedPainting.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "platform/session/SessionPlatform.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int columns = 3;
constexpr int rows = 2;
// Room left and right of a cell's title, so that it does not touch the border.
constexpr double titleInset = 4.0;

QFont titleFont() {
    return TextStyles::systemFont(VisualizerPositionPicker::titlePoints, QFont::Medium);
}

// The title's font: shrunk, down to 0.85, until the text fits `width` in two lines.
QFont fittedTitleFont(const QString& title, double width) {
    QFont font = titleFont();
    const int full = font.pixelSize();
    const int smallest =
        static_cast<int>(std::ceil(full * VisualizerPositionPicker::minimumTitleScale - 1e-9));
    for (int pixels = full; pixels >= smallest; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, width, 1000),
                                                   Qt::TextWordWrap | Qt::AlignHCenter, title);
        if (needed.height() <= 2 * metrics.lineSpacing() + 0.5 && needed.width() <= width) {
            break;
        }
    }
    return font;
}

} // namespace

VisualizerPositionPicker::VisualizerPositionPicker(VisualizerPosition selection, bool isEnabled,
                                                   QWidget* parent)
    : QWidget(parent), selection_(selection),
      followCursorAvailable_(!SessionPlatform::isWayland(SessionPlatform::current())) {
    setEnabled(isEnabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Palette::repaintOnChange(this);
}

void VisualizerPositionPicker::setSelection(VisualizerPosition position) {
    selection_ = position;
    update();
}

void VisualizerPositionPicker::setFollowCursorAvailable(bool available) {
    followCursorAvailable_ = available;
    update();
}

VisualizerPosition VisualizerPositionPicker::shownSelection() const {
    if (selection_.isFollowCursor() && !followCursorAvailable_) {
        return VisualizerPosition::bottomCenter;
    }
    return selection_;
}

QString VisualizerPositionPicker::cellTitle(VisualizerPosition position) const {
    if (position.isFollowCursor() && !followCursorAvailable_) {
        return position.displayName() + QLatin1Char('\n') + tr("Not available on Wayland");
    }
    return position.displayName();
}

QRectF VisualizerPositionPicker::cellRect(VisualizerPosition position) const {
    const double width = this->width();
    if (position.isFollowCursor()) {
        return {0, 0, width, cellHeight};
    }
    const auto& fixed = VisualizerPosition::fixedPositions();
    const auto index =
        static_cast<int>(std::find(fixed.begin(), fixed.end(), position) - fixed.begin());
    const int column = index % columns;
    const int row = index / columns;
    const double columnWidth = (width - spacing * (columns - 1)) / columns;
    return {column * (columnWidth + spacing), (cellHeight + spacing) * (1 + row), columnWidth,
            cellHeight};
}

std::optional<VisualizerPosition> VisualizerPositionPicker::positionAt(QPointF point) const {
    for (const VisualizerPosition position : VisualizerPosition::allCases()) {
        if (ContinuousCorners::roundedRect(cellRect(position), cornerRadius).contains(point)) {
            return position;
        }
    }
    return std::nullopt;
}

QSize VisualizerPositionPicker::sizeHint() const {
    return {300, minimumSizeHint().height()};
}

QSize VisualizerPositionPicker::minimumSizeHint() const {
    const double height = cellHeight * (1 + rows) + spacing * rows;
    const double width = minimumColumnWidth * columns + spacing * (columns - 1);
    return QSizeF(width, height).toSize();
}

void VisualizerPositionPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = positionAt(event->position());
    }
}

void VisualizerPositionPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto pressed = pressed_;
    pressed_.reset();
    if (pressed && pressed->isFollowCursor() && !followCursorAvailable_) {
        return;
    }
    if (pressed && positionAt(event->position()) == pressed) {
        // Set even when it is already the selection, like any assignment.
        selection_ = *pressed;
        update();
        emit selectionAssigned(*pressed);
    }
}

void VisualizerPositionPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFaded(*this, painter, isEnabled() ? 1.0 : disabledOpacity, [this](QPainter& layer) {
        for (const VisualizerPosition position : VisualizerPosition::allCases()) {
            paintCell(layer, position);
        }
    });
}

void VisualizerPositionPicker::paintCell(QPainter& painter, VisualizerPosition position) const {
    const Palette palette = Palette::current();
    const bool selected = position == shownSelection();
    const QRectF cell = cellRect(position);
    // A cell that cannot be chosen here is faded like a disabled picker.
    const bool unavailable = position.isFollowCursor() && !followCursorAvailable_;
    painter.save();
    if (unavailable) {
        painter.setOpacity(painter.opacity() * disabledOpacity);
    }

    painter.fillPath(ContinuousCorners::roundedRect(cell, cornerRadius),
                     palette.primaryAt(selected ? 0.06 : 0.03));
    const double line = selected ? 1.5 : 1.0;
    painter.setPen(
        QPen(selected ? withOpacity(palette.accent, 0.85) : palette.primaryAt(0.08), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousCorners::roundedRect(
        cell.adjusted(line / 2, line / 2, -line / 2, -line / 2), cornerRadius - line / 2));

    const QColor colour = selected ? palette.primary : palette.secondary;
    const QString title = cellTitle(position);
    const double titleWidth = std::max(1.0, cell.width() - 2 * titleInset);
    const QFont font = fittedTitleFont(title, titleWidth);
    const QFontMetricsF metrics(font);
    const QRectF titleBounds =
        metrics.boundingRect(QRectF(0, 0, titleWidth, 2 * metrics.lineSpacing()),
                             Qt::TextWordWrap | Qt::AlignHCenter, title);
    const double titleHeight = std::min(titleBounds.height(), 2 * metrics.lineSpacing());
    const QSizeF glyph = position.isFollowCursor() ? QSizeF(SymbolImage::boxSize(symbolPoints),
                                                            SymbolImage::boxSize(symbolPoints))
                                                   : iconSize;
    const double stackHeight = glyph.height() + stackSpacing + titleHeight;
    const double top = cell.center().y() - stackHeight / 2;
    const QRectF glyphRect(cell.center().x() - glyph.width() / 2, top, glyph.width(),
                           glyph.height());
    if (position.isFollowCursor()) {
        SymbolImage::paint(painter, "cursorarrow", glyphRect, colour, SymbolWeight::medium);
    } else {
        // On whole points, so the screen's one-point edge stays sharp.
        VisualizerPositionIcon::paint(
            painter,
            glyphRect.translated(std::round(glyphRect.left()) - glyphRect.left(),
                                 std::round(glyphRect.top()) - glyphRect.top()),
            position, palette);
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.save();
    const QRectF titleRect(cell.left() + titleInset, top + glyph.height() + stackSpacing,
                           titleWidth, titleHeight);
    painter.setClipRect(titleRect.adjusted(0, 0, 0, 1), Qt::IntersectClip);
    painter.drawText(titleRect, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, title);
    painter.restore();
    painter.restore();
}
