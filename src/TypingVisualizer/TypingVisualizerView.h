#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

class KeyboardVisualizerView;
class TypingVisualizer;

// The overlay's root view: the drawn keyboard in the controller's theme with its lit keys,
// centred on a frame of exactly the panel size. The keyboard and its shadow are larger than that
// frame; the widget carries `bleed()` on each side of the frame so none of it is cut off.
class TypingVisualizerView : public QWidget {
    Q_OBJECT

public:
    static constexpr double keyCornerRadius = 5.0;
    static constexpr double frameCornerRadius = 14.0;

    explicit TypingVisualizerView(TypingVisualizer& visualizer, QWidget* parent = nullptr);

    static QMargins bleed();
    // The panel-sized frame inside this widget.
    QRect frameRect() const;
    KeyboardVisualizerView& keyboard() const { return *keyboard_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KeyboardVisualizerView* keyboard_;
};
