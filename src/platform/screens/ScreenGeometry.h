#pragma once

#include "platform/screens/GlobalRect.h"

// One display in global coordinates: its whole area and the part not taken by panels and docks.
struct ScreenGeometry {
    GlobalRect frame;
    GlobalRect visibleFrame;

    friend constexpr bool operator==(const ScreenGeometry&, const ScreenGeometry&) = default;
};
