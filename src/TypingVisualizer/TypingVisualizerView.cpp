#include "TypingVisualizer/TypingVisualizerView.h"

#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/TypingVisualizer.h"

#include <algorithm>
#include <cmath>

TypingVisualizerView::TypingVisualizerView(TypingVisualizer& visualizer, QWidget* parent)
    : QWidget(parent),
      keyboard_(new KeyboardVisualizerView(visualizer.pressedKeyCodes(), visualizer.theme(),
                                           keyCornerRadius, frameCornerRadius, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The controller announces before it stores, and hands over the new value.
    connect(&visualizer, &TypingVisualizer::pressedKeyCodesWillChange, keyboard_,
            &KeyboardVisualizerView::setPressedKeyCodes);
    connect(&visualizer, &TypingVisualizer::themeWillChange, keyboard_,
            &KeyboardVisualizerView::setTheme);
    const QMargins margins = bleed();
    const auto size = TypingVisualizer::panelSize();
    resize(static_cast<int>(size.width) + margins.left() + margins.right(),
           static_cast<int>(size.height) + margins.top() + margins.bottom());
}

QMargins TypingVisualizerView::bleed() {
    const auto panel = TypingVisualizer::panelSize();
    const QSizeF keyboard = KeyboardVisualizerView::keyboardSize();
    const auto side = [](double keyboardLength, double panelLength) {
        const double overflow = std::max(0.0, (keyboardLength - panelLength) / 2);
        return static_cast<int>(std::ceil(overflow + KeyboardVisualizerView::shadowMargin));
    };
    const int horizontal = side(keyboard.width(), panel.width);
    const int vertical = side(keyboard.height(), panel.height);
    return QMargins(horizontal, vertical, horizontal, vertical);
}

QRect TypingVisualizerView::frameRect() const {
    const auto size = TypingVisualizer::panelSize();
    return QRect(QPoint(bleed().left(), bleed().top()),
                 QSize(static_cast<int>(size.width), static_cast<int>(size.height)));
}

void TypingVisualizerView::resizeEvent(QResizeEvent* event) {
    // The keyboard widget centres the keyboard in itself; centre the widget on the frame.
    const QSize keyboardSize = keyboard_->sizeHint();
    const QRect frame = frameRect();
    keyboard_->setGeometry(
        QRect(frame.topLeft() + QPoint((frame.width() - keyboardSize.width()) / 2,
                                       (frame.height() - keyboardSize.height()) / 2),
              keyboardSize));
    QWidget::resizeEvent(event);
}
