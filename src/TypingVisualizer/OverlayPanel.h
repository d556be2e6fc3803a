#pragma once

#include "Core/VisualizerPosition.h"
#include "platform/screens/GlobalRect.h"
#include "platform/wayland/LayerShellSurface.h"

#include <QMargins>
#include <QWidget>

#include <memory>

class ScreenEnvironment;
class TypingVisualizer;
class TypingVisualizerView;

// The overlay's window: frameless, transparent, above other windows, passing every click
// through, never focused, on every workspace and in no task bar or window switcher.
//
// Its frame is the controller's panel rectangle. The drawn keyboard is a little larger than
// that rectangle and casts a shadow, so the window reaches `bleed()` beyond the frame on each
// side; that margin is transparent and lets clicks through like the rest. Without a compositing
// manager the window is cut to the case's shape instead, shadow and all margin left out.
//
// In a Wayland session ordinary windows can be neither kept on top, nor placed, nor made to let
// clicks through, and an Xwayland window takes the clicks over Wayland windows. Where the
// compositor offers a layer shell (sway, KDE Plasma, Hyprland, wayfire, labwc, ...) the panel is
// shown as a surface in its overlay layer instead: the widget stays off screen and its drawing is
// handed over each time it changes. Where none is offered (GNOME) the window goes through
// Xwayland as on X11.
class OverlayPanel : public QWidget {
    Q_OBJECT

public:
    OverlayPanel(TypingVisualizer& visualizer, ScreenEnvironment& screens);

    static QMargins bleed();

    // Places the panel's frame, given in global coordinates; `position` is the placement rule
    // that gave it, which a layer surface follows by the edges of the output's free area.
    void setFrame(const GlobalRect& frame,
                  VisualizerPosition position = VisualizerPosition::bottomCenter);
    GlobalRect frame() const { return frame_; }
    // Shows the panel on top without activating the program.
    void orderFrontRegardless();
    void orderOut();

    TypingVisualizerView& contentView() const { return *contentView_; }

    // The layer surface that shows the panel in a Wayland session, or none where the window
    // itself is shown.
    LayerShellSurface* layerSurface() const { return layer_.get(); }
    // Where a layer surface goes for a fixed position: anchored to the edges the position names,
    // at the same distances from them as the window's frame, less the bleed.
    static LayerShellSurface::Placement layerPlacement(VisualizerPosition position);

protected:
    bool event(QEvent* event) override;

private:
    // Hands the current drawing to the layer surface.
    void presentLayer();
    // Cuts the window to the keyboard's case when translucency is not composited.
    void fitShapeToCompositing();

    ScreenEnvironment& screens_;
    TypingVisualizerView* contentView_;
    GlobalRect frame_;
    std::unique_ptr<LayerShellSurface> layer_;
};
