#pragma once

#include <QColor>
#include <QWidget>

#include <string_view>

class QPainter;

// The small square beside each switch in the menu: the switch's colour with a plus in its middle,
// dark on light colours and white on dark ones.
class SwitchSwatchView : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 14.0;
    static constexpr double cornerRadius = 3.0;
    static constexpr double plusPoints = 7.0;
    // Above this weighted brightness a colour takes a dark cross.
    static constexpr double darkForegroundThreshold = 0.62;

    explicit SwitchSwatchView(QColor color, QWidget* parent = nullptr);
    QColor color() const { return color_; }

    // Whether `color`, in sRGB, is light enough for a dark foreground; a colour that is not
    // valid is not.
    static bool prefersDarkForeground(const QColor& color);
    static QColor crossColor(const QColor& color);
    // `symbol` in the middle, at `symbolPoints`: the plus of a switch, or another symbol for
    // swatches like it.
    static void paint(QPainter& painter, const QRectF& frame, const QColor& color,
                      std::string_view symbol = "plus", double symbolPoints = plusPoints);

    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
