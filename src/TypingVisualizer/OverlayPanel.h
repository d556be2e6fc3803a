#pragma once

#include "platform/screens/GlobalRect.h"

#include <QMargins>
#include <QWidget>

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
class OverlayPanel : public QWidget {
    Q_OBJECT

public:
    OverlayPanel(TypingVisualizer& visualizer, ScreenEnvironment& screens);

    static QMargins bleed();

    // Places the panel's frame, given in global coordinates.
    void setFrame(const GlobalRect& frame);
    GlobalRect frame() const { return frame_; }
    // Shows the panel on top without activating the program.
    void orderFrontRegardless();
    void orderOut();

    TypingVisualizerView& contentView() const { return *contentView_; }

private:
    // Cuts the window to the keyboard's case when translucency is not composited.
    void fitShapeToCompositing();

    ScreenEnvironment& screens_;
    TypingVisualizerView* contentView_;
    GlobalRect frame_;
};
