#pragma once

#include "Core/VisualizerPosition.h"
#include "platform/screens/GlobalRect.h"
#include "platform/wayland/LayerShellSurface.h"
#include "platform/windows/X11OverlayWindow.h"

#include <QElapsedTimer>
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
// Xwayland as on X11; there the compositor does not keep to the window's empty input shape
// (Mutter forgets it at the window's next frame), so the window steps aside instead: it hides as
// soon as the pointer comes over it, before a click can land on it, and comes back with the next
// key typed a moment later. With Qt itself on Wayland there (QT_QPA_PLATFORM=wayland) the panel
// is shown in an X11 window of its own through Xwayland, stepping aside the same way; where
// there is no Xwayland either, it is not shown at all: an ordinary window would take the focus,
// sit where the compositor puts it and hide under full-screen windows.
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

    // How long after stepping aside a typed key brings the panel back: long enough that a click
    // right after the pointer came over it still finds it gone.
    static constexpr int stepAsideMinimumMs = 600;
    // The window gets out of the pointer's way rather than letting clicks through (Xwayland
    // without a layer shell), and whether it is out of the way now.
    bool stepsAsideFromPointer() const { return stepsAside_; }
    bool isSteppedAside() const { return steppedAside_; }

    // The layer surface that shows the panel in a Wayland session, or none where the window
    // itself is shown.
    LayerShellSurface* layerSurface() const { return layer_.get(); }
    // The X11 window of its own that shows the panel when Qt runs on Wayland without a layer
    // shell, or none.
    X11OverlayWindow* x11Window() const { return x11_.get(); }
    // Whether this desktop lets the panel be shown as an overlay at all: false only with Qt on
    // Wayland where the compositor offers neither a layer shell nor Xwayland. Asked once.
    static bool canBeShownHere();
    bool canBeShown() const { return !hiddenForGood_; }
    // Where a layer surface goes for a fixed position: anchored to the edges the position names,
    // at the same distances from them as the window's frame, less the bleed.
    static LayerShellSurface::Placement layerPlacement(VisualizerPosition position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the current drawing to the layer surface or the X11 window of its own.
    void presentLayer();
    void presentX11();
    // Cuts the window to the keyboard's case when translucency is not composited.
    void fitShapeToCompositing();
    void stepAside();
    void keysChanged(bool anyLit);

    ScreenEnvironment& screens_;
    TypingVisualizerView* contentView_;
    GlobalRect frame_;
    std::unique_ptr<LayerShellSurface> layer_;
    std::unique_ptr<X11OverlayWindow> x11_;
    bool hiddenForGood_ = false;
    bool stepsAside_ = false;
    bool steppedAside_ = false;
    QElapsedTimer steppedAsideSince_;
};
