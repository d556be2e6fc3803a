#pragma once

#include <QImage>
#include <QObject>
#include <QRect>

#include <memory>

class QSocketNotifier;

// A window of the X server named by DISPLAY, on a connection of its own, for a program whose
// Qt runs on Wayland where the compositor offers no layer shell (GNOME, weston): through
// Xwayland it can still be placed exactly, kept above other windows and kept out of task bars
// and switchers, which a Wayland window of such a compositor cannot.
//
// It bypasses the window manager (override-redirect), never takes the keyboard, and shows images
// drawn by the caller (premultiplied ARGB32) with their translucency. Its input shape is left as
// it is, so that it sees the pointer come over it (`pointerEntered`): such compositors hand an
// Xwayland window the clicks over its rectangle whatever its input shape says. The pointer is
// known to be there only when it moves: Xwayland sees it only over its own windows, so the X
// server reports an entry into a window mapped again where the pointer last was, however far it
// has gone since. Main thread only;
// events come through the Qt event loop.
class X11OverlayWindow : public QObject {
    Q_OBJECT

public:
    // None when no X server answers, or it has no 32-bit visual for translucency.
    static std::unique_ptr<X11OverlayWindow> connect(const QString& title);
    ~X11OverlayWindow() override;

    // Where the window sits, in the X screen's coordinates.
    void setGeometry(const QRect& geometry);
    QRect geometry() const { return geometry_; }
    // Shows `image` (geometry().size() pixels), mapping the window first if it is hidden.
    void present(const QImage& image);
    void hide();
    bool isShown() const { return mapped_; }

signals:
    // The pointer moved (or pressed a button) over the window.
    void pointerEntered();

private:
    struct Connection;
    explicit X11OverlayWindow(std::unique_ptr<Connection> connection);
    void dispatch();

    std::unique_ptr<Connection> connection_;
    QSocketNotifier* notifier_ = nullptr;
    QRect geometry_;
    bool mapped_ = false;
};
