#pragma once

#include "Core/VisualizerPosition.h"
#include "Core/VisualizerTheme.h"
#include "TypingVisualizer/KeyCodeSet.h"
#include "platform/screens/GlobalRect.h"
#include "platform/screens/ScreenGeometry.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <unordered_map>

class OverlayPanel;
class QTimer;
class ScreenEnvironment;

// Owns the typing visualizer overlay: which keys are lit, in which theme, and where the
// always-on-top, click-through panel with the drawn keyboard sits. Main thread only.
class TypingVisualizer : public QObject {
    Q_OBJECT

public:
    static TypingVisualizer& shared();

    // A separate instance on the given screens, for tests; `shared()` uses the real ones.
    explicit TypingVisualizer(ScreenEnvironment& screens, QObject* parent = nullptr);
    ~TypingVisualizer() override;

    static constexpr double edgeMargin = 24.0;
    static constexpr double bottomMargin = 72.0;
    static constexpr double topMargin = 12.0;
    static constexpr double cursorOffset = 20.0;
    static constexpr double keyReleaseFallback = 0.12;
    static constexpr double cursorTrackingInterval = 1.0 / 30.0;
    // Inset from the visible screen edges when following the pointer.
    static constexpr double cursorClampInset = 8.0;

    // The drawn layout plus room for plate and case: 322 x 128 for the shipped layout.
    static GlobalRect::Size panelSize();

    void setActive(bool active, VisualizerPosition position, VisualizerTheme theme);
    void updatePosition(VisualizerPosition position);
    void updateTheme(VisualizerTheme theme);
    // Main thread; other threads post them (QMetaObject::invokeMethod, queued).
    Q_INVOKABLE void recordKeyDown(std::uint16_t keyCode);
    Q_INVOKABLE void recordKeyUp(std::uint16_t keyCode);

    const KeyCodeSet& pressedKeyCodes() const { return pressedKeyCodes_; }
    VisualizerTheme theme() const { return theme_; }
    VisualizerPosition position() const { return position_; }
    // Where the panel goes: the position, except that following the pointer where the program
    // cannot see it (Wayland) keeps it at the bottom centre.
    VisualizerPosition placement() const;
    bool isVisible() const { return isVisible_; }

    // The panel's placement rule for a fixed position; followCursor is not one.
    static GlobalRect fixedFrame(VisualizerPosition position, const ScreenGeometry& screen);
    // Where following the pointer puts the panel on `screen`.
    static GlobalRect cursorFrame(GlobalPoint pointer, const ScreenGeometry& screen);

    // What is running, for tests and diagnostics.
    OverlayPanel* panel() const { return panel_; }
    std::optional<GlobalRect> panelFrame() const;
    int pendingKeyReleaseCount() const;
    bool isTrackingCursor() const;
    int panelsCreated() const { return panelsCreated_; }

signals:
    // Sent on every write, also of an unchanged value, before the new value is stored.
    void objectWillChange();
    void pressedKeyCodesWillChange(const KeyCodeSet& newValue);
    void themeWillChange(VisualizerTheme newValue);

private:
    void setPressedKeyCodes(KeyCodeSet value);
    void setTheme(VisualizerTheme value);

    void showPanel();
    void hidePanel();
    void syncCursorTracking();
    void startCursorTracking();
    void stopCursorTracking();
    void resetState();
    void repositionPanel();
    void scheduleKeyRelease(std::uint16_t keyCode);
    void releaseKey(std::uint16_t keyCode);
    void cancelAllKeyReleaseTimers();
    void repositionToCursor(const std::optional<ScreenGeometry>& screen);
    std::optional<ScreenGeometry> screenContainingMouse() const;

    ScreenEnvironment& screens_;
    KeyCodeSet pressedKeyCodes_;
    VisualizerTheme theme_ = VisualizerTheme::arctic;
    OverlayPanel* panel_ = nullptr; // created on first show, kept until this object goes
    VisualizerPosition position_ = VisualizerPosition::bottomCenter;
    bool isVisible_ = false;
    // Timers are children of this object. A stopped release timer stays here for the key's next
    // press, so typing does not churn timers.
    std::unordered_map<std::uint16_t, QTimer*> keyReleaseTimers_;
    QTimer* cursorTrackingTimer_ = nullptr;
    int panelsCreated_ = 0;
};
