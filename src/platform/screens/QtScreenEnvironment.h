#pragma once

#include "platform/screens/ScreenEnvironment.h"

class QScreen;

// Screens and pointer from Qt (QScreen, QCursor), in logical pixels. The primary screen stands
// in for the main screen.
class QtScreenEnvironment : public ScreenEnvironment {
public:
    std::vector<ScreenGeometry> screens() const override;
    std::optional<ScreenGeometry> mainScreen() const override;
    GlobalPoint pointerLocation() const override;
    bool canFollowPointer() const override;
    QPointF globalOrigin() const override;

private:
    ScreenGeometry geometry(const QScreen& screen) const;
};
