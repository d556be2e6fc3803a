#pragma once

#include <QColor>
#include <QWidget>

#include <string_view>

class QPainter;
struct Palette;

// The small square beside each switch in the menu: the switch's colour with a plus in its middle,
// dark on light colours and white on dark ones. A colour too close to the background it sits on
// (a black switch on a dark menu, a white one on a light menu) gets a hairline edge.
class SwitchSwatchView : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 14.0;
    static constexpr double cornerRadius = 3.0;
    static constexpr double plusPoints = 7.0;
    // Above this weighted brightness a colour takes a dark cross.
    static constexpr double darkForegroundThreshold = 0.62;
    // Below this contrast with its background a swatch gets an edge.
    static constexpr double minimumContrast = 1.5;

    explicit SwitchSwatchView(QColor color, QWidget* parent = nullptr);
    QColor color() const { return color_; }

    // Whether `color`, in sRGB, is light enough for a dark foreground; a colour that is not
    // valid is not.
    static bool prefersDarkForeground(const QColor& color);
    static QColor crossColor(const QColor& color);
    // The contrast ratio of two opaque colours (relative luminance, as for text): 1 to 21.
    static double contrastRatio(const QColor& first, const QColor& second);
    static bool needsEdge(const QColor& color, const QColor& background);
    // The separator colour of `palette` where `color` needs an edge on its window colour, else
    // none.
    static QColor edgeFor(const QColor& color, const Palette& palette);
    // `edge`: the colour of a one-pixel line just inside the outline; none when not valid.
    // `symbol` in the middle, at `symbolPoints`: the plus of a switch, or another symbol for
    // swatches like it.
    static void paint(QPainter& painter, const QRectF& frame, const QColor& color,
                      const QColor& edge = QColor(), std::string_view symbol = "plus",
                      double symbolPoints = plusPoints);

    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
