#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QKeyEvent;

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

// The box of the Visualizer page that the user clicks and types into. It turns the key events it
// receives while it has the focus into virtual key codes, through the program's one key table,
// and reports each as down or up after the event has been handled; it swallows them.
//
// Tab reaches the box like any control, but inside it Tab is a key of the preview: Ctrl+Tab moves
// the focus on, Ctrl+Shift+Tab back.
//
// Modifier keys follow the state of their modifier, not their own press: a key reports down
// while its modifier is active and up when it is not, so releasing one of two held Shift keys
// reports it down again (Shift is still held), and Caps Lock reports down when the lock turns
// on and up when it turns off.
class VisualizerPreviewKeyCaptureView : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxHeight = 44;
    static constexpr double cornerRadius = 10.0;
    static constexpr double labelInset = 8.0;
    static constexpr double backgroundAlpha = 0.22;
    static constexpr double focusedBorderWidth = 2.0;
    static constexpr double borderWidth = 1.0;

    enum class ModifierFlag { command, shift, capsLock, option, control, function };
    // The modifier a key code stands for, if any.
    static std::optional<ModifierFlag> modifierFlag(std::uint16_t keyCode);
    // Whether a key press takes the focus out of the box: forward (true) or back (false).
    static std::optional<bool> leavingKey(const QKeyEvent& key);

    using KeyHandler = std::function<void(std::uint16_t keyCode)>;
    using FocusHandler = std::function<void(bool isFocused)>;

    VisualizerPreviewKeyCaptureView(FocusHandler isFocusedChanged, KeyHandler onKeyDown,
                                    KeyHandler onKeyUp, QWidget* parent = nullptr);

    // The look of the box: focused (accent border 2 wide, "Typing test active") or not. The
    // box takes the focused look itself when it gains the focus, and drops it when it loses it.
    void updateAppearance(bool isFocused);
    bool showsFocusedAppearance() const { return focused_; }
    QString title() const;
    double currentBorderWidth() const;
    QColor currentBorderColor() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void handleKey(QKeyEvent* event, bool down);
    void report(bool down, std::uint16_t keyCode);
    void didFocus(bool focused);

    FocusHandler isFocusedChanged_;
    KeyHandler onKeyDown_;
    KeyHandler onKeyUp_;
    bool focused_ = false;
    // The modifier keys held now, by modifier.
    std::map<ModifierFlag, std::set<std::uint16_t>> heldModifiers_;
};
