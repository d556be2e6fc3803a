#include "platform/windows/X11OverlayWindow.h"

#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

struct X11OverlayWindow::Connection {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;

    ~Connection() {
        if (display == nullptr) {
            return;
        }
        if (gc != nullptr) {
            XFreeGC(display, gc);
        }
        if (window != 0) {
            XDestroyWindow(display, window);
        }
        if (colormap != 0) {
            XFreeColormap(display, colormap);
        }
        XCloseDisplay(display);
    }
};

std::unique_ptr<X11OverlayWindow> X11OverlayWindow::connect(const QString& title) {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr) {
        return nullptr;
    }
    Display* display = connection->display;
    const int screen = DefaultScreen(display);
    XVisualInfo info{};
    if (XMatchVisualInfo(display, screen, 32, TrueColor, &info) == 0) {
        return nullptr;
    }
    connection->visual = info.visual;
    const Window root = RootWindow(display, screen);
    connection->colormap = XCreateColormap(display, root, info.visual, AllocNone);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.colormap = connection->colormap;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = PointerMotionMask | ButtonPressMask;
    connection->window = XCreateWindow(
        display, root, 0, 0, 1, 1, 0, 32, InputOutput, info.visual,
        CWOverrideRedirect | CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);

    // Never given the keyboard, and named for tools that list windows.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, connection->window, &hints);
    const QByteArray name = title.toUtf8();
    XChangeProperty(display, connection->window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.constData()),
                    static_cast<int>(name.size()));
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
    XChangeProperty(display, connection->window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                    XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    connection->gc = XCreateGC(display, connection->window, 0, nullptr);
    XFlush(display);
    return std::unique_ptr<X11OverlayWindow>(new X11OverlayWindow(std::move(connection)));
}

X11OverlayWindow::X11OverlayWindow(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
    notifier_ =
        new QSocketNotifier(ConnectionNumber(connection_->display), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &X11OverlayWindow::dispatch);
}

X11OverlayWindow::~X11OverlayWindow() = default;

void X11OverlayWindow::setGeometry(const QRect& geometry) {
    if (geometry == geometry_) {
        return;
    }
    geometry_ = geometry;
    XMoveResizeWindow(connection_->display, connection_->window, geometry.x(), geometry.y(),
                      static_cast<unsigned>(std::max(1, geometry.width())),
                      static_cast<unsigned>(std::max(1, geometry.height())));
    XFlush(connection_->display);
}

void X11OverlayWindow::present(const QImage& image) {
    Display* display = connection_->display;
    if (!mapped_) {
        XMapRaised(display, connection_->window);
        mapped_ = true;
    }
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The image's own rows; XPutImage only reads them.
    XImage ximage{};
    ximage.width = pixels.width();
    ximage.height = pixels.height();
    ximage.format = ZPixmap;
    ximage.data = const_cast<char*>(reinterpret_cast<const char*>(pixels.constBits()));
    ximage.byte_order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    ximage.bitmap_unit = 32;
    ximage.bitmap_bit_order = ximage.byte_order;
    ximage.bitmap_pad = 32;
    ximage.depth = 32;
    ximage.bytes_per_line = static_cast<int>(pixels.bytesPerLine());
    ximage.bits_per_pixel = 32;
    ximage.red_mask = 0xff0000;
    ximage.green_mask = 0x00ff00;
    ximage.blue_mask = 0x0000ff;
    if (XInitImage(&ximage) == 0) {
        return;
    }
    XPutImage(display, connection_->window, connection_->gc, &ximage, 0, 0, 0, 0,
              static_cast<unsigned>(pixels.width()), static_cast<unsigned>(pixels.height()));
    XFlush(display);
}

void X11OverlayWindow::hide() {
    if (!mapped_) {
        return;
    }
    XUnmapWindow(connection_->display, connection_->window);
    XFlush(connection_->display);
    mapped_ = false;
}

void X11OverlayWindow::dispatch() {
    Display* display = connection_->display;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Moves, not crossings: see the header.
        if ((event.type == MotionNotify && event.xmotion.window == connection_->window) ||
            (event.type == ButtonPress && event.xbutton.window == connection_->window)) {
            emit pointerEntered();
        }
    }
}
