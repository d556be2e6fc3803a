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
#include <QWindow>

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
        stepsAside_ = !layer_ && QGuiApplication::platformName() == QLatin1String("xcb");
    }
    if (stepsAside_) {
        // The window must see the pointer come: an empty input shape would hide it from the X
        // server while the compositor still hands the window the clicks.
        // (Qt gives the window an empty input shape for either of the two.)
        setWindowFlags(windowFlags() & ~Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        winId();
        windowHandle()->setFlag(Qt::WindowTransparentForInput, false);
        windowHandle()->installEventFilter(this);
    }
    const bool qtOnWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (onScreen && qtOnWayland && !layer_) {
        // No layer shell: an X11 window of its own through Xwayland, or nothing.
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            x11_ = X11OverlayWindow::connect(windowTitle());
        }
        hiddenForGood_ = !x11_;
    }
    if (layer_ || x11_ || hiddenForGood_) {
        // Shown as far as Qt knows, so that it draws and animates, but never on screen itself.
        setAttribute(Qt::WA_DontShowOnScreen);
    }
    if (layer_) {
        layer_->setPlacement(layerPlacement(VisualizerPosition::bottomCenter));
        connect(layer_.get(), &LayerShellSurface::scaleChanged, this, [this] {
            if (isVisible()) {
                presentLayer();
            }
        });
    }
    if (x11_) {
        stepsAside_ = true;
        connect(x11_.get(), &X11OverlayWindow::pointerEntered, this, &OverlayPanel::stepAside);
    }
    if (stepsAside_) {
        connect(&visualizer, &TypingVisualizer::pressedKeyCodesWillChange, this,
                [this](const KeyCodeSet& keys) { keysChanged(!keys.empty()); });
    }
}

bool OverlayPanel::canBeShownHere() {
    static const bool answer = [] {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            return true;
        }
        if (!qEnvironmentVariableIsSet("TASTOLINO_NO_LAYER_SHELL") &&
            LayerShellSurface::connect(QStringLiteral("tastolino-probe")) != nullptr) {
            return true;
        }
        return !qEnvironmentVariableIsEmpty("DISPLAY") &&
               X11OverlayWindow::connect(QStringLiteral("Tastolino")) != nullptr;
    }();
    return answer;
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
    if (x11_) {
        x11_->setGeometry(
            QRect(screens_.toQt(frame).topLeft() - QPoint(bleed().left(), bleed().top()), size()));
        return;
    }
    // Moving keeps the drawn content; nothing needs repainting, even at 30 moves a second.
    move(screens_.toQt(frame).topLeft() - QPoint(bleed().left(), bleed().top()));
}

void OverlayPanel::orderFrontRegardless() {
    steppedAside_ = false;
    if (hiddenForGood_) {
        return;
    }
    if (layer_) {
        show();
        presentLayer();
        return;
    }
    if (x11_) {
        show();
        presentX11();
        return;
    }
    fitShapeToCompositing();
    show();
    raise();
}

void OverlayPanel::orderOut() {
    steppedAside_ = false;
    hide();
    if (layer_) {
        layer_->hide();
    }
    if (x11_) {
        x11_->hide();
    }
}

bool OverlayPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt asks the window to repaint what changed (a key lit, a step of its easing, a theme):
    // the layer surface gets the new drawing.
    if (event->type() == QEvent::UpdateRequest && isVisible()) {
        if (layer_) {
            presentLayer();
        } else if (x11_ && !steppedAside_) {
            presentX11();
        }
    }
    return handled;
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event) {
    // Moves, not crossings: Xwayland sees the pointer only while it is over one of its own
    // windows, so on mapping the window again the X server still has the pointer where it left
    // and reports an entry; a move comes only when the pointer is really there.
    const bool pointer =
        event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress;
    if (pointer && watched == windowHandle() && isVisible()) {
        stepAside();
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayPanel::stepAside() {
    if (steppedAside_ || !isVisible()) {
        return;
    }
    steppedAside_ = true;
    steppedAsideSince_.start();
    if (x11_) {
        x11_->hide();
    } else {
        hide();
    }
}

void OverlayPanel::keysChanged(bool anyLit) {
    // Typing means the hand is on the keyboard, not about to click where the panel was.
    if (steppedAside_ && anyLit && steppedAsideSince_.elapsed() >= stepAsideMinimumMs) {
        steppedAside_ = false;
        if (x11_) {
            presentX11();
        } else {
            show();
            raise();
        }
    }
}

void OverlayPanel::presentX11() {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    x11_->present(image);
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
