#include "TypingVisualizer/OverlayPanel.h"

#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "TypingVisualizer/TypingVisualizerView.h"
#include "platform/screens/ScreenEnvironment.h"
#include "platform/session/SessionPlatform.h"
#include "platform/windows/Compositing.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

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

    // Drawn off screen (QT_QPA_PLATFORM=offscreen) nothing is shown anywhere.
    const bool onScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (onScreen && SessionPlatform::isWayland(SessionPlatform::current()) &&
        !qEnvironmentVariableIsSet("TASTOLINO_NO_LAYER_SHELL")) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        layer_ = LayerShellSurface::connect(QStringLiteral("tastolino-typing-visualizer"),
                                            primary != nullptr ? primary->name() : QString());
    }
    if (layer_) {
        // Shown as far as Qt knows, so that it draws and animates, but never on screen itself.
        setAttribute(Qt::WA_DontShowOnScreen);
        layer_->setPlacement(layerPlacement(VisualizerPosition::bottomCenter));
        connect(layer_.get(), &LayerShellSurface::scaleChanged, this, [this] {
            if (isVisible()) {
                presentLayer();
            }
        });
    }
}

LayerShellSurface::Placement OverlayPanel::layerPlacement(VisualizerPosition position) {
    const auto size = TypingVisualizer::panelSize();
    const QMargins margins = bleed();
    LayerShellSurface::Placement placement;
    placement.size = QSize(static_cast<int>(size.width) + margins.left() + margins.right(),
                           static_cast<int>(size.height) + margins.top() + margins.bottom());
    const auto edgeMargin = static_cast<int>(TypingVisualizer::edgeMargin);
    const bool top = position == VisualizerPosition::topLeft ||
                     position == VisualizerPosition::topCenter ||
                     position == VisualizerPosition::topRight;
    if (top) {
        placement.anchors |= Qt::TopEdge;
        placement.margins.setTop(static_cast<int>(TypingVisualizer::topMargin) - margins.top());
    } else {
        placement.anchors |= Qt::BottomEdge;
        placement.margins.setBottom(static_cast<int>(TypingVisualizer::bottomMargin) -
                                    margins.bottom());
    }
    if (position == VisualizerPosition::topLeft || position == VisualizerPosition::bottomLeft) {
        placement.anchors |= Qt::LeftEdge;
        placement.margins.setLeft(edgeMargin - margins.left());
    } else if (position == VisualizerPosition::topRight ||
               position == VisualizerPosition::bottomRight) {
        placement.anchors |= Qt::RightEdge;
        placement.margins.setRight(edgeMargin - margins.right());
    }
    return placement;
}

QMargins OverlayPanel::bleed() {
    return TypingVisualizerView::bleed();
}

void OverlayPanel::setFrame(const GlobalRect& frame, VisualizerPosition position) {
    frame_ = frame;
    if (layer_) {
        layer_->setPlacement(layerPlacement(position));
        return;
    }
    // Moving keeps the drawn content; nothing needs repainting, even at 30 moves a second.
    move(screens_.toQt(frame).topLeft() - QPoint(bleed().left(), bleed().top()));
}

void OverlayPanel::orderFrontRegardless() {
    if (layer_) {
        show();
        presentLayer();
        return;
    }
    fitShapeToCompositing();
    show();
    raise();
}

void OverlayPanel::orderOut() {
    hide();
    if (layer_) {
        layer_->hide();
    }
}

bool OverlayPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt asks the window to repaint what changed (a key lit, a step of its easing, a theme):
    // the layer surface gets the new drawing.
    if (event->type() == QEvent::UpdateRequest && layer_ && isVisible()) {
        presentLayer();
    }
    return handled;
}

void OverlayPanel::presentLayer() {
    const int scale = layer_->scale();
    QImage image(size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    layer_->present(image);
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
