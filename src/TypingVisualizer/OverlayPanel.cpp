#include "TypingVisualizer/OverlayPanel.h"

#include "TypingVisualizer/TypingVisualizer.h"
#include "TypingVisualizer/TypingVisualizerView.h"
#include "platform/screens/ScreenEnvironment.h"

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
    move(screens_.toQt(frame).topLeft() - QPoint(bleed().left(), bleed().top()));
    update();
}

void OverlayPanel::orderFrontRegardless() {
    show();
    raise();
}

void OverlayPanel::orderOut() {
    hide();
}
