#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

// The box of the Visualizer page that the user clicks and types into. It turns the key events it
// receives while it has the focus into virtual key codes, through the program's one key table,
// and reports each as down or up after the event has been handled; it swallows them.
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

    using KeyHandler = std::function<void(std::uint16_t keyCode)>;
    using FocusHandler = std::function<void(bool isFocused)>;

    VisualizerPreviewKeyCaptureView(FocusHandler isFocusedChanged, KeyHandler onKeyDown,
                                    KeyHandler onKeyUp, QWidget* parent = nullptr);

    // The look of the box now.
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
