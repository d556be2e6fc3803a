#include "Settings/VisualizerPreviewKeyCaptureView.h"

#include "Core/VirtualKeyCode.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"
#include "platform/input/NativeKeyEvent.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <utility>

std::optional<VisualizerPreviewKeyCaptureView::ModifierFlag>
VisualizerPreviewKeyCaptureView::modifierFlag(std::uint16_t keyCode) {
    namespace Key = VirtualKeyCode;
    switch (keyCode) {
    case Key::rightCommand:
    case Key::command:
        return ModifierFlag::command;
    case Key::shift:
    case Key::rightShift:
        return ModifierFlag::shift;
    case Key::capsLock:
        return ModifierFlag::capsLock;
    case Key::option:
    case Key::rightOption:
        return ModifierFlag::option;
    case Key::control:
    case Key::rightControl:
        return ModifierFlag::control;
    case Key::function:
        return ModifierFlag::function;
    default:
        return std::nullopt;
    }
}

VisualizerPreviewKeyCaptureView::VisualizerPreviewKeyCaptureView(FocusHandler isFocusedChanged,
                                                                 KeyHandler onKeyDown,
                                                                 KeyHandler onKeyUp,
                                                                 QWidget* parent)
    : QWidget(parent), isFocusedChanged_(std::move(isFocusedChanged)),
      onKeyDown_(std::move(onKeyDown)), onKeyUp_(std::move(onKeyUp)) {
    // On the Tab path like any control; Ctrl+Tab and Ctrl+Shift+Tab leave it.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    Palette::repaintOnChange(this);
}

QString VisualizerPreviewKeyCaptureView::title() const {
    return focused_ ? tr("Typing test active") : tr("Click to test typing");
}

double VisualizerPreviewKeyCaptureView::currentBorderWidth() const {
    return focused_ ? focusedBorderWidth : borderWidth;
}

QColor VisualizerPreviewKeyCaptureView::currentBorderColor() const {
    const Palette palette = Palette::current();
    return focused_ ? palette.accent : palette.separator;
}

QSize VisualizerPreviewKeyCaptureView::sizeHint() const {
    return {200, boxHeight};
}

bool VisualizerPreviewKeyCaptureView::event(QEvent* event) {
    // Every key is for the preview while the box has the focus: Tab does not move the focus on,
    // and no shortcut of the window takes a key away.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const std::optional<bool> forward = leavingKey(*key)) {
            // Control and Shift belong to the way out: released here, they do not stay lit.
            for (const ModifierFlag flag : {ModifierFlag::control, ModifierFlag::shift}) {
                for (const std::uint16_t held : std::exchange(heldModifiers_[flag], {})) {
                    report(false, held);
                }
            }
            focusNextPrevChild(*forward);
            return true;
        }
        keyPressEvent(key);
        return true;
    }
    return QWidget::event(event);
}

std::optional<bool> VisualizerPreviewKeyCaptureView::leavingKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) ||
        (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier))) {
        return std::nullopt;
    }
    if (key.key() == Qt::Key_Backtab ||
        (key.key() == Qt::Key_Tab && modifiers.testFlag(Qt::ShiftModifier))) {
        return false;
    }
    if (key.key() == Qt::Key_Tab) {
        return true;
    }
    return std::nullopt;
}

void VisualizerPreviewKeyCaptureView::keyPressEvent(QKeyEvent* event) {
    handleKey(event, true);
    event->accept();
}

void VisualizerPreviewKeyCaptureView::keyReleaseEvent(QKeyEvent* event) {
    handleKey(event, false);
    event->accept();
}

void VisualizerPreviewKeyCaptureView::handleKey(QKeyEvent* event, bool down) {
    const std::optional<std::uint16_t> keyCode =
        NativeKeyEvent::virtualKeyCode(event->nativeScanCode());
    if (!keyCode) {
        return;
    }
    const std::optional<ModifierFlag> flag = modifierFlag(*keyCode);
    if (!flag) {
        // A held key repeats as release and press pairs here; only the presses count, as a key
        // held down repeats its key-down.
        if (down || !event->isAutoRepeat()) {
            report(down, *keyCode);
        }
        return;
    }
    if (event->isAutoRepeat()) {
        return;
    }
    if (*flag == ModifierFlag::capsLock) {
        // The lock changes with the press; the event carries the state from before it.
        if (down) {
            report(!NativeKeyEvent::capsLockWasOn(event->nativeModifiers()), *keyCode);
        }
        return;
    }
    std::set<std::uint16_t>& held = heldModifiers_[*flag];
    if (down) {
        held.insert(*keyCode);
    } else {
        held.erase(*keyCode);
    }
    // The key follows its modifier: still active while the other key of the pair is held.
    report(!held.empty(), *keyCode);
}

void VisualizerPreviewKeyCaptureView::report(bool down, std::uint16_t keyCode) {
    // Applied after the event has been handled, in the order the events came.
    QMetaObject::invokeMethod(
        this,
        [this, down, keyCode] {
            const KeyHandler& handler = down ? onKeyDown_ : onKeyUp_;
            if (handler) {
                handler(keyCode);
            }
        },
        Qt::QueuedConnection);
}

void VisualizerPreviewKeyCaptureView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void VisualizerPreviewKeyCaptureView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    didFocus(true);
}

void VisualizerPreviewKeyCaptureView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    didFocus(false);
}

void VisualizerPreviewKeyCaptureView::updateAppearance(bool isFocused) {
    if (focused_ != isFocused) {
        focused_ = isFocused;
        update();
    }
}

void VisualizerPreviewKeyCaptureView::didFocus(bool focused) {
    // The box shows it at once; the page hears of it a turn later.
    updateAppearance(focused);
    QMetaObject::invokeMethod(
        this,
        [this, focused] {
            if (isFocusedChanged_) {
                isFocusedChanged_(focused);
            }
        },
        Qt::QueuedConnection);
}

void VisualizerPreviewKeyCaptureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette colours = Palette::current();
    const double border = currentBorderWidth();
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor background = palette().color(QPalette::Base);
    background.setAlphaF(static_cast<float>(backgroundAlpha));
    painter.setBrush(background);
    painter.setPen(QPen(currentBorderColor(), border));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);

    const QFont font = TextStyles::font(TextStyle::body);
    painter.setFont(font);
    painter.setPen(colours.secondary);
    const QRectF label = QRectF(rect()).adjusted(labelInset, 0, -labelInset, 0);
    painter.drawText(label, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(title(), Qt::ElideRight, label.width()));
}
