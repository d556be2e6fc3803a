#pragma once

#include <QImage>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

// A surface in the Wayland compositor's overlay layer (wlroots' layer shell: sway, KDE Plasma,
// Hyprland, wayfire, labwc, ...): above every window, placed by the output edges it keeps to
// and its margins, in no task bar or window list, never given keyboard focus, and with an empty
// input region, so every click goes to what lies below.
//
// It has a connection to the compositor of its own (WAYLAND_DISPLAY), so it works whether Qt
// itself runs on Wayland or on Xwayland. It shows images drawn by the caller at the output's
// scale in shared-memory buffers. Main thread only; events come through the Qt event loop.
class LayerShellSurface : public QObject {
    Q_OBJECT

public:
    struct Placement {
        // The edges of the output's free area it keeps to; with neither left nor right (or
        // neither top nor bottom) it is centred that way.
        Qt::Edges anchors;
        // Distance from each anchored edge, in logical pixels; may be negative.
        QMargins margins;
        QSize size;
        bool operator==(const Placement&) const = default;
    };

    // Connects to the compositor the session names. None when no compositor answers or it
    // offers no layer shell (GNOME). `nameSpace` tells the compositor what the surface is;
    // `outputName` is the output to show it on, the compositor's choice when none has that name.
    static std::unique_ptr<LayerShellSurface> connect(const QString& nameSpace,
                                                      const QString& outputName = {});
    ~LayerShellSurface() override;

    void setPlacement(const Placement& placement);
    Placement placement() const { return placement_; }
    // The scale of the output: images are drawn at placement().size times this.
    int scale() const;

    // Shows the surface with `image` (placement().size × scale() pixels, premultiplied ARGB32),
    // or shows the new image when it is shown already.
    void present(const QImage& image);
    void hide();
    // Shown and configured by the compositor.
    bool isShown() const { return layerSurface_ != nullptr && configured_; }

    // For tests: which output it asked for (empty: the compositor's choice), and how many
    // frames the compositor has been given.
    QString outputName() const;
    int framesCommitted() const { return framesCommitted_; }

signals:
    // The output's scale changed: present a new image at scale().
    void scaleChanged();
    // The compositor took the surface away (its output went); present() shows it anew.
    void closed();

private:
    struct Output {
        LayerShellSurface* owner = nullptr;
        wl_output* output = nullptr;
        std::uint32_t globalName = 0;
        QString name;
        int scale = 1;
    };
    struct Buffer {
        LayerShellSurface* owner = nullptr;
        wl_buffer* buffer = nullptr;
        void* data = nullptr;
        std::size_t bytes = 0;
        QSize size;
        bool busy = false;
    };

    explicit LayerShellSurface(wl_display* display);
    bool bindGlobals();
    void dispatch();
    void flush();
    void createSurface();
    void destroySurface();
    void applyPlacement();
    void commitImage();
    Buffer* freeBuffer(QSize size);
    wl_output* chosenOutput() const;

    // Called from the protocol's listeners.
    friend struct LayerShellListeners;
    void configured(std::uint32_t serial);
    void compositorClosed();
    void bufferReleased(Buffer* buffer);
    void outputChanged();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    QSocketNotifier* notifier_ = nullptr;

    QString nameSpace_;
    QString wantedOutput_;
    Placement placement_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    bool configured_ = false;
    // The image to show once the compositor has configured the surface or freed a buffer.
    QImage pending_;
    int framesCommitted_ = 0;
    int lastScale_ = 1;
};
