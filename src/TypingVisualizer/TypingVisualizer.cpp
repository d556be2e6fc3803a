#include "TypingVisualizer/TypingVisualizer.h"

#include "Core/SharedInstance.h"
#include "TypingVisualizer/KeyboardLayout.h"
#include "TypingVisualizer/OverlayPanel.h"
#include "platform/screens/ScreenEnvironment.h"

#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace {

constexpr double panelExtraWidth = 28.0;
constexpr double panelExtraHeight = 36.0;

std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
}

} // namespace

TypingVisualizer& TypingVisualizer::shared() {
    return SharedInstance<TypingVisualizer>::get();
}

TypingVisualizer::TypingVisualizer(ScreenEnvironment& screens, QObject* parent)
    : QObject(parent), screens_(screens) {}

TypingVisualizer::~TypingVisualizer() {
    delete panel_;
}

GlobalRect::Size TypingVisualizer::panelSize() {
    const LayoutSize content = KeyboardLayout::contentSize();
    return {content.width + panelExtraWidth, content.height + panelExtraHeight};
}

void TypingVisualizer::setPressedKeyCodes(KeyCodeSet value) {
    emit objectWillChange();
    emit pressedKeyCodesWillChange(value);
    pressedKeyCodes_ = std::move(value);
}

void TypingVisualizer::setTheme(VisualizerTheme value) {
    emit objectWillChange();
    emit themeWillChange(value);
    theme_ = value;
}

void TypingVisualizer::setActive(bool active, VisualizerPosition position, VisualizerTheme theme) {
    position_ = position;
    setTheme(theme);
    isVisible_ = active;
    if (active) {
        showPanel();
        syncCursorTracking();
    } else {
        hidePanel();
    }
}

void TypingVisualizer::updatePosition(VisualizerPosition position) {
    position_ = position;
    if (isVisible_) {
        syncCursorTracking();
        repositionPanel();
    }
}

void TypingVisualizer::updateTheme(VisualizerTheme theme) {
    setTheme(theme);
}

void TypingVisualizer::recordKeyDown(std::uint16_t keyCode) {
    if (!isVisible_) {
        return;
    }
    KeyCodeSet pressed = pressedKeyCodes_;
    pressed.insert(keyCode);
    setPressedKeyCodes(std::move(pressed));
    scheduleKeyRelease(keyCode);
    if (placement().isFollowCursor()) {
        repositionPanel();
    }
}

void TypingVisualizer::recordKeyUp(std::uint16_t keyCode) {
    if (isVisible_) {
        releaseKey(keyCode);
    }
}

void TypingVisualizer::showPanel() {
    if (panel_ == nullptr) {
        panel_ = new OverlayPanel(*this, screens_);
        ++panelsCreated_;
    }
    repositionPanel();
    panel_->orderFrontRegardless();
}

void TypingVisualizer::hidePanel() {
    if (panel_ != nullptr) {
        panel_->orderOut();
    }
    resetState();
}

VisualizerPosition TypingVisualizer::placement() const {
    if (position_.isFollowCursor() && !screens_.canFollowPointer()) {
        return VisualizerPosition::bottomCenter;
    }
    return position_;
}

void TypingVisualizer::syncCursorTracking() {
    if (isVisible_ && placement().isFollowCursor()) {
        startCursorTracking();
    } else {
        stopCursorTracking();
    }
}

void TypingVisualizer::startCursorTracking() {
    if (cursorTrackingTimer_) {
        return;
    }
    cursorTrackingTimer_ = new QTimer(this);
    cursorTrackingTimer_->setTimerType(Qt::PreciseTimer);
    cursorTrackingTimer_->setInterval(milliseconds(cursorTrackingInterval));
    connect(cursorTrackingTimer_, &QTimer::timeout, this, &TypingVisualizer::repositionPanel);
    cursorTrackingTimer_->start();
}

void TypingVisualizer::stopCursorTracking() {
    delete cursorTrackingTimer_;
    cursorTrackingTimer_ = nullptr;
}

void TypingVisualizer::resetState() {
    stopCursorTracking();
    cancelAllKeyReleaseTimers();
    setPressedKeyCodes({});
}

void TypingVisualizer::repositionPanel() {
    if (panel_ == nullptr) {
        return;
    }
    if (placement().isFollowCursor()) {
        repositionToCursor(screenContainingMouse());
        return;
    }
    if (const auto screen = screens_.mainScreen()) {
        panel_->setFrame(fixedFrame(placement(), *screen), placement());
    }
}

void TypingVisualizer::scheduleKeyRelease(std::uint16_t keyCode) {
    auto& timer = keyReleaseTimers_[keyCode];
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the release time is part of the look.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(milliseconds(keyReleaseFallback));
        connect(timer, &QTimer::timeout, this, [this, keyCode] { releaseKey(keyCode); });
    }
    // Starting a running timer re-arms it from now.
    timer->start();
}

void TypingVisualizer::releaseKey(std::uint16_t keyCode) {
    if (const auto found = keyReleaseTimers_.find(keyCode); found != keyReleaseTimers_.end()) {
        found->second->stop();
    }
    KeyCodeSet pressed = pressedKeyCodes_;
    pressed.erase(keyCode);
    setPressedKeyCodes(std::move(pressed));
}

void TypingVisualizer::cancelAllKeyReleaseTimers() {
    for (auto& [keyCode, timer] : keyReleaseTimers_) {
        timer->stop();
    }
}

int TypingVisualizer::pendingKeyReleaseCount() const {
    int count = 0;
    for (const auto& [keyCode, timer] : keyReleaseTimers_) {
        count += timer->isActive() ? 1 : 0;
    }
    return count;
}

bool TypingVisualizer::isTrackingCursor() const {
    return cursorTrackingTimer_ != nullptr && cursorTrackingTimer_->isActive();
}

std::optional<GlobalRect> TypingVisualizer::panelFrame() const {
    if (panel_ == nullptr) {
        return std::nullopt;
    }
    return panel_->frame();
}

GlobalRect TypingVisualizer::fixedFrame(VisualizerPosition position, const ScreenGeometry& screen) {
    const GlobalRect& v = screen.visibleFrame;
    const auto [w, h] = panelSize();
    const double left = v.minX() + edgeMargin;
    const double center = v.midX() - w / 2;
    const double right = v.maxX() - w - edgeMargin;
    const double top = v.maxY() - h - topMargin;
    const double bottom = v.minY() + bottomMargin;
    switch (position) {
    case VisualizerPosition::topLeft:
        return {left, top, w, h};
    case VisualizerPosition::topCenter:
        return {center, top, w, h};
    case VisualizerPosition::topRight:
        return {right, top, w, h};
    case VisualizerPosition::bottomLeft:
        return {left, bottom, w, h};
    case VisualizerPosition::bottomCenter:
        return {center, bottom, w, h};
    case VisualizerPosition::bottomRight:
        return {right, bottom, w, h};
    case VisualizerPosition::followCursor:
        break;
    }
    throw std::logic_error("followCursor is handled by repositionToCursor");
}

GlobalRect TypingVisualizer::cursorFrame(GlobalPoint pointer, const ScreenGeometry& screen) {
    const GlobalRect& v = screen.visibleFrame;
    const auto [w, h] = panelSize();
    double x = pointer.x + cursorOffset;
    double y = pointer.y - h - cursorOffset;
    // Raise first, then lower: on a screen too small for the panel the right and top edges win.
    x = std::min(std::max(x, v.minX() + cursorClampInset), v.maxX() - w - cursorClampInset);
    y = std::min(std::max(y, v.minY() + cursorClampInset), v.maxY() - h - cursorClampInset);
    return {x, y, w, h};
}

void TypingVisualizer::repositionToCursor(const std::optional<ScreenGeometry>& screen) {
    if (panel_ == nullptr || !screen) {
        return;
    }
    panel_->setFrame(cursorFrame(screens_.pointerLocation(), *screen));
}

std::optional<ScreenGeometry> TypingVisualizer::screenContainingMouse() const {
    const GlobalPoint pointer = screens_.pointerLocation();
    for (const auto& screen : screens_.screens()) {
        if (screen.frame.containsPointer(pointer)) {
            return screen;
        }
    }
    return screens_.mainScreen();
}
