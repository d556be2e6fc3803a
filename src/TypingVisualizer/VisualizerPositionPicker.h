#pragma once

#include "Core/VisualizerPosition.h"

#include <QWidget>

#include <optional>

// Chooses where the overlay sits: one wide "follow cursor" cell over a grid of the six fixed
// places (three columns, 8 points apart). A click writes the clicked place, the selected one
// too. Disabled, the picker is drawn at 0.45 opacity and ignores clicks; it does not otherwise
// look disabled.
//
// Where the pointer cannot be followed (a Wayland session) the follow-cursor cell says so, is
// faded and takes no clicks, and a follow-cursor selection shows as the bottom centre, where the
// overlay then sits.
class VisualizerPositionPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 8.0;
    static constexpr double cellHeight = 58.0;
    static constexpr double cornerRadius = 10.0;
    static constexpr double stackSpacing = 6.0;
    static constexpr double symbolPoints = 14.0;
    static constexpr QSizeF iconSize{28, 18};
    static constexpr double titlePoints = 11.0;
    static constexpr double minimumTitleScale = 0.85;
    static constexpr double disabledOpacity = 0.45;
    static constexpr double minimumColumnWidth = 10.0;

    VisualizerPositionPicker(VisualizerPosition selection, bool isEnabled,
                             QWidget* parent = nullptr);

    VisualizerPosition selection() const { return selection_; }
    void setSelection(VisualizerPosition position);

    // Whether following the pointer works here; by default what the session allows.
    bool isFollowCursorAvailable() const { return followCursorAvailable_; }
    void setFollowCursorAvailable(bool available);
    // The cell drawn as chosen: the selection, or where the overlay goes instead of it.
    VisualizerPosition shownSelection() const;
    // The text of a position's cell.
    QString cellTitle(VisualizerPosition position) const;

    // The clickable rounded rectangle of a position's cell.
    QRectF cellRect(VisualizerPosition position) const;
    std::optional<VisualizerPosition> positionAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A cell was clicked: the caller's selection should become `position`.
    void selectionAssigned(VisualizerPosition position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintCell(QPainter& painter, VisualizerPosition position) const;

    VisualizerPosition selection_;
    std::optional<VisualizerPosition> pressed_;
    bool followCursorAvailable_;
};
