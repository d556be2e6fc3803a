#pragma once

#include "platform/screens/GlobalRect.h"
#include "platform/screens/ScreenGeometry.h"

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <optional>
#include <vector>

// The displays and the pointer, seen in global coordinates (origin at the bottom-left of the
// primary screen, y up), and the conversion to and from Qt's top-left, y-down coordinates.
class ScreenEnvironment {
public:
    virtual ~ScreenEnvironment() = default;

    virtual std::vector<ScreenGeometry> screens() const = 0;
    // The screen fixed placements use; none when no display is connected.
    virtual std::optional<ScreenGeometry> mainScreen() const = 0;
    virtual GlobalPoint pointerLocation() const = 0;
    // Whether pointerLocation() follows the pointer everywhere. A Wayland compositor tells a
    // program where the pointer is only while it is over the program's own windows.
    virtual bool canFollowPointer() const { return true; }

    // The primary screen's bottom-left corner in Qt's coordinates: the global origin.
    virtual QPointF globalOrigin() const = 0;

    QRect toQt(const GlobalRect& rect) const;
    GlobalRect fromQt(const QRect& rect) const;
    GlobalPoint fromQt(QPoint point) const;
};
