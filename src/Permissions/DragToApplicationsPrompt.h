#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>

// A small picture of Tastolino's icon being dragged onto the Applications folder: the two icons
// with their names and a pulsing arrow between them, centred in the width it is given. It has
// no background of its own. The arrow pulses only while the prompt is on screen.
class DragToApplicationsPrompt : public QWidget {
    Q_OBJECT

public:
    enum class Style { full, compact };

    struct Metrics {
        int rowSpacing;
        int horizontalPadding;
        int verticalPadding;
        int maximumWidth;
        int iconSize;
    };
    static Metrics metrics(Style style);

    explicit DragToApplicationsPrompt(Style style, QWidget* parent = nullptr);
    ~DragToApplicationsPrompt() override;

    Style style() const { return style_; }
    bool isPulsing() const;
    // The arrow's opacity now, 0.35 at rest and less while the pulse fades it.
    double arrowOpacity() const;
    // Where the row of icons and arrow lies, in the widget.
    QRectF rowRect() const;

    // The icons drawn: the program's own, and the desktop's folder icon (ours when the icon theme
    // has none).
    static QIcon applicationIcon();
    static QIcon folderIcon();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class PulseClock;

    // The two icons drawn at the icon size: rendered once (an SVG costs a file read and a
    // rasterisation) and again only for another pixel ratio or accent colour, not for every frame
    // of the pulse.
    struct RenderedIcons {
        double ratio = 0;
        QRgb accent = 0;
        QPixmap application;
        QPixmap folder;
    };
    const RenderedIcons& renderedIcons(double ratio) const;
    void paintTarget(QPainter& painter, const QPixmap& icon, const QString& label, double x,
                     double y) const;
    // The arrow's square, the only part the pulse changes.
    QRectF arrowRect() const;
    // What a frame of the pulse repaints.
    QRect arrowUpdateRect() const;

    Style style_;
    mutable RenderedIcons icons_;
    double pulse_ = 1.0;
    bool pulsing_ = false;
};
