#include "platform/screens/ScreenEnvironment.h"

#include <cmath>

QRect ScreenEnvironment::toQt(const GlobalRect& rect) const {
    const QPointF origin = globalOrigin();
    const double left = origin.x() + rect.x;
    const double top = origin.y() - rect.maxY();
    return QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(rect.width)),
                 static_cast<int>(std::lround(rect.height)));
}

GlobalRect ScreenEnvironment::fromQt(const QRect& rect) const {
    // QRect::bottom() is the last row inside; the edge below it is y() + height().
    const double bottomEdge = static_cast<double>(rect.y()) + rect.height();
    const QPointF origin = globalOrigin();
    return GlobalRect{static_cast<double>(rect.x()) - origin.x(), origin.y() - bottomEdge,
                      static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

GlobalPoint ScreenEnvironment::fromQt(QPoint point) const {
    const QPointF origin = globalOrigin();
    return GlobalPoint{static_cast<double>(point.x()) - origin.x(),
                       origin.y() - static_cast<double>(point.y())};
}
