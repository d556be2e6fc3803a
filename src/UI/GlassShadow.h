#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

// The soft shadow under a glass surface. A widget cannot draw outside itself, so this sibling
// sits just below the surface it follows, a little larger, and draws the shadow around the
// surface's shape (never under it, where it would show through the translucent glass).
class GlassShadow : public QWidget {
    Q_OBJECT

public:
    using ShapeFunction = std::function<QPainterPath(const QRectF&)>;

    // `shape` gives the surface's outline for its rectangle (in the surface's coordinates).
    GlassShadow(QWidget* surface, ShapeFunction shape);

    static constexpr double radius = 6.0;
    static constexpr double offsetDown = 1.0;
    // How far the shadow reaches beyond its surface on every side: a container that clips its
    // children needs this much room around a card.
    static int reach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    // The drawn shadow, kept while size, pixel ratio and colour stay: the surface above may
    // repaint every frame of an animation, and this with it.
    QImage cache_;
    QColor cacheColor_;

    QPointer<QWidget> surface_;
    ShapeFunction shape_;
};
