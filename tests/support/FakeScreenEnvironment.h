#pragma once

#include "platform/screens/ScreenEnvironment.h"

// Screens and a pointer that a test sets up by hand; the first screen is the primary one.
class FakeScreenEnvironment : public ScreenEnvironment {
public:
    std::vector<ScreenGeometry> screenList;
    std::optional<ScreenGeometry> main;
    GlobalPoint pointer;

    std::vector<ScreenGeometry> screens() const override { return screenList; }
    std::optional<ScreenGeometry> mainScreen() const override { return main; }
    GlobalPoint pointerLocation() const override { return pointer; }
    bool pointerFollowable = true;
    bool canFollowPointer() const override { return pointerFollowable; }
    // Where the global origin lies in Qt's coordinates; Qt's origin is the global top-left of
    // the first screen unless a test says otherwise.
    std::optional<QPointF> origin;
    QPointF globalOrigin() const override {
        if (origin) {
            return *origin;
        }
        return {0.0, screenList.empty() ? 0.0 : screenList.front().frame.maxY()};
    }

    // A 1440 x 900 screen whose bottom 25 points are taken by a dock.
    static ScreenGeometry laptop() { return {{0, 0, 1440, 900}, {0, 0, 1440, 875}}; }
    // A 1920 x 1080 screen to the right of the laptop, bottoms aligned.
    static ScreenGeometry rightMonitor() { return {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}; }
};
