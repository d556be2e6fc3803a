#include "TypingVisualizer/OverlayPanel.h"

#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "TypingVisualizer/TypingVisualizerView.h"
#include "platform/screens/ScreenEnvironment.h"
#include "platform/windows/Compositing.h"

#include <QBitmap>
#include <QPainter>

OverlayPanel::OverlayPanel(TypingVisualizer& visualizer, ScreenEnvironment& screens)
    : QWidget(nullptr,
              // Bypassing the window manager (override-redirect on X11) keeps the panel out of
              // task bars, switchers and workspace changes, lets it sit exactly where placed,
              // and keeps it in the top layer; the input shape left empty by
              // WindowTransparentForInput sends every click to the window below.
              Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                  Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      screens_(screens), contentView_(new TypingVisualizerView(visualizer, this)) {
    setObjectName(QStringLiteral("TypingVisualizerPanel"));
    setWindowTitle(QStringLiteral("Tastolino Typing Visualizer"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    const auto size = TypingVisualizer::panelSize();
    const QMargins margins = bleed();
    const QSize windowSize(static_cast<int>(size.width) + margins.left() + margins.right(),
                           static_cast<int>(size.height) + margins.top() + margins.bottom());
    setFixedSize(windowSize);
    contentView_->setGeometry(QRect(QPoint(0, 0), windowSize));
    frame_ = GlobalRect{0.0, 0.0, size.width, size.height};
}

QMargins OverlayPanel::bleed() {
    return TypingVisualizerView::bleed();
}

void OverlayPanel::setFrame(const GlobalRect& frame) {
    frame_ = frame;
    // Moving keeps the drawn content; nothing needs repainting, even at 30 moves a second.
    move(screens_.toQt(frame).topLeft() - QPoint(bleed().left(), bleed().top()));
}

void OverlayPanel::orderFrontRegardless() {
    fitShapeToCompositing();
    show();
    raise();
}

void OverlayPanel::orderOut() {
    hide();
}

void OverlayPanel::fitShapeToCompositing() {
    if (Compositing::isActive()) {
        clearMask();
        return;
    }
    // Nothing blends the clear margin and the shadow with the desktop, so show only the case.
    const KeyboardVisualizerView& keyboard = contentView_->keyboard();
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.fillPath(keyboard.keyboardShape().translated(keyboard.mapTo(this, QPoint(0, 0))),
                     Qt::color1);
    painter.end();
    setMask(shape);
}
