#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;
class QScrollBar;
class QVariantAnimation;

// A thin scroll bar drawn over the right edge of a scroll area's page instead of beside it, so the
// page keeps its full width: a capsule in the tertiary label colour that shows while the page
// scrolls or the pointer is over it, and fades a moment after. It can be dragged, and a click
// beside the thumb turns a page. It follows the area's own vertical scroll bar, which stays
// hidden; nothing shows when the page fits.
class OverlayScrollBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barWidth = 12;       // the strip it takes clicks in
    static constexpr double thumbWidth = 5.0; // 7 while the pointer is on it
    static constexpr double edgeInset = 3.0;  // from the page's right edge
    static constexpr double minimumThumbLength = 24.0;
    static constexpr int lingerMs = 900; // shown after the last scroll or hover
    static constexpr int fadeInMs = 120;
    static constexpr int fadeOutMs = 300;

    // Turns the area's vertical scroll bar off and takes its place; a child of `area`.
    explicit OverlayScrollBar(QAbstractScrollArea* area);

    // Drawn at all now (while fading in, shown, or fading out).
    bool isShown() const { return isVisible() && opacity_ > 0.0; }
    double opacity() const { return opacity_; }
    QRectF thumbRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool scrolls() const;
    void place();
    // Shows the bar and keeps it while the pointer is over the page; else it fades `lingerMs`
    // later.
    void reveal();
    void fadeTo(double target);

    QPointer<QAbstractScrollArea> area_;
    QScrollBar* bar_;
    QVariantAnimation* fade_;
    QTimer linger_;
    double opacity_ = 0.0;
    bool pointerOnPage_ = false;
    bool pointerOnBar_ = false;
    // While dragging: where the thumb was grabbed, from its top.
    std::optional<double> grabbedAt_;
};
