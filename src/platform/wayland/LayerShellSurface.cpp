#include "platform/wayland/LayerShellSurface.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The first versions that have everything used here: wl_output's name came with version 4.
constexpr std::uint32_t compositorVersion = 4;
constexpr std::uint32_t shmVersion = 1;
constexpr std::uint32_t outputVersion = 4;
constexpr std::uint32_t layerShellVersion = 1;
// How many buffers may be with the compositor at once before a frame waits.
constexpr std::size_t maxBuffers = 3;

std::uint32_t layerAnchors(Qt::Edges edges) {
    std::uint32_t anchors = 0;
    anchors |= edges.testFlag(Qt::TopEdge) ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : 0;
    anchors |= edges.testFlag(Qt::BottomEdge) ? ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM : 0;
    anchors |= edges.testFlag(Qt::LeftEdge) ? ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT : 0;
    anchors |= edges.testFlag(Qt::RightEdge) ? ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT : 0;
    return anchors;
}

} // namespace

// The protocol's callbacks, each handing over to the object it was registered with.
struct LayerShellListeners {
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<LayerShellSurface*>(data);
        const auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
            return wl_registry_bind(registry, name, type, std::min(version, wanted));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            self->compositor_ =
                static_cast<wl_compositor*>(bind(&wl_compositor_interface, compositorVersion));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            self->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, shmVersion));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            self->layerShell_ = static_cast<zwlr_layer_shell_v1*>(
                bind(&zwlr_layer_shell_v1_interface, layerShellVersion));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            auto output = std::make_unique<LayerShellSurface::Output>();
            output->owner = self;
            output->globalName = name;
            output->output = static_cast<wl_output*>(bind(&wl_output_interface, outputVersion));
            wl_output_add_listener(output->output, &outputListener, output.get());
            self->outputs_.push_back(std::move(output));
        }
    }

    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        auto* self = static_cast<LayerShellSurface*>(data);
        auto& outputs = self->outputs_;
        const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                       [name](const auto& o) { return o->globalName == name; });
        if (gone != outputs.end()) {
            wl_output_destroy((*gone)->output);
            outputs.erase(gone);
            self->outputChanged();
        }
    }

    static void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    }
    static void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t,
                           std::int32_t) {}
    static void outputDone(void* data, wl_output*) {
        static_cast<LayerShellSurface::Output*>(data)->owner->outputChanged();
    }
    static void outputScale(void* data, wl_output*, std::int32_t factor) {
        static_cast<LayerShellSurface::Output*>(data)->scale = std::max(1, factor);
    }
    static void outputName(void* data, wl_output*, const char* name) {
        static_cast<LayerShellSurface::Output*>(data)->name = QString::fromUtf8(name);
    }
    static void outputDescription(void*, wl_output*, const char*) {}

    static void configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t,
                          std::uint32_t) {
        static_cast<LayerShellSurface*>(data)->configured(serial);
    }
    static void closed(void* data, zwlr_layer_surface_v1*) {
        static_cast<LayerShellSurface*>(data)->compositorClosed();
    }

    static void release(void* data, wl_buffer*) {
        auto* buffer = static_cast<LayerShellSurface::Buffer*>(data);
        buffer->owner->bufferReleased(buffer);
    }

    // Filled member by member: a newer libwayland adds members to these structures, which a
    // positional list would leave out (and warn about); the versions bound here never send them.
    static constexpr wl_registry_listener registryListener = [] {
        wl_registry_listener l{};
        l.global = global;
        l.global_remove = globalRemove;
        return l;
    }();
    static constexpr wl_output_listener outputListener = [] {
        wl_output_listener l{};
        l.geometry = outputGeometry;
        l.mode = outputMode;
        l.done = outputDone;
        l.scale = outputScale;
        l.name = outputName;
        l.description = outputDescription;
        return l;
    }();
    static constexpr zwlr_layer_surface_v1_listener layerSurfaceListener = [] {
        zwlr_layer_surface_v1_listener l{};
        l.configure = configure;
        l.closed = closed;
        return l;
    }();
    static constexpr wl_buffer_listener bufferListener = [] {
        wl_buffer_listener l{};
        l.release = release;
        return l;
    }();
};

std::unique_ptr<LayerShellSurface> LayerShellSurface::connect(const QString& nameSpace,
                                                              const QString& outputName) {
    // libwayland reads WAYLAND_DISPLAY (and XDG_RUNTIME_DIR) itself; without a name it would try
    // "wayland-0", which in an X11 session is nobody's.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    std::unique_ptr<LayerShellSurface> surface(new LayerShellSurface(display));
    surface->nameSpace_ = nameSpace;
    surface->wantedOutput_ = outputName;
    if (!surface->bindGlobals()) {
        return nullptr;
    }
    return surface;
}

LayerShellSurface::LayerShellSurface(wl_display* display) : display_(display) {}

LayerShellSurface::~LayerShellSurface() {
    delete notifier_;
    destroySurface();
    for (auto& buffer : buffers_) {
        wl_buffer_destroy(buffer->buffer);
        munmap(buffer->data, buffer->bytes);
    }
    for (auto& output : outputs_) {
        wl_output_destroy(output->output);
    }
    if (layerShell_ != nullptr) {
        zwlr_layer_shell_v1_destroy(layerShell_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
}

bool LayerShellSurface::bindGlobals() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &LayerShellListeners::registryListener, this);
    // The globals, then what the outputs say about themselves.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        return false;
    }
    if (compositor_ == nullptr || shm_ == nullptr || layerShell_ == nullptr) {
        return false;
    }
    lastScale_ = scale();
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &LayerShellSurface::dispatch);
    return true;
}

void LayerShellSurface::dispatch() {
    while (wl_display_prepare_read(display_) != 0) {
        wl_display_dispatch_pending(display_);
    }
    wl_display_flush(display_);
    // The socket is readable: this reads what is there without waiting.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
        // The compositor has gone; nothing more will come.
        notifier_->setEnabled(false);
        return;
    }
    flush();
}

void LayerShellSurface::flush() {
    // A full socket (EAGAIN) sends the rest with the next flush.
    wl_display_flush(display_);
}

wl_output* LayerShellSurface::chosenOutput() const {
    for (const auto& output : outputs_) {
        if (!wantedOutput_.isEmpty() && output->name == wantedOutput_) {
            return output->output;
        }
    }
    return nullptr;
}

QString LayerShellSurface::outputName() const {
    for (const auto& output : outputs_) {
        if (!wantedOutput_.isEmpty() && output->name == wantedOutput_) {
            return output->name;
        }
    }
    return {};
}

int LayerShellSurface::scale() const {
    wl_output* chosen = chosenOutput();
    int largest = 1;
    for (const auto& output : outputs_) {
        if (output->output == chosen) {
            return output->scale;
        }
        largest = std::max(largest, output->scale);
    }
    // The compositor's choice of output is not told: draw for the sharpest one.
    return largest;
}

void LayerShellSurface::setPlacement(const Placement& placement) {
    if (placement == placement_) {
        return;
    }
    const bool resized = placement.size != placement_.size;
    placement_ = placement;
    if (layerSurface_ == nullptr) {
        return;
    }
    if (resized) {
        // A new size needs a new image; the caller presents one.
        pending_ = QImage();
    }
    applyPlacement();
    wl_surface_commit(surface_);
    flush();
}

void LayerShellSurface::applyPlacement() {
    zwlr_layer_surface_v1_set_size(layerSurface_,
                                   static_cast<std::uint32_t>(placement_.size.width()),
                                   static_cast<std::uint32_t>(placement_.size.height()));
    zwlr_layer_surface_v1_set_anchor(layerSurface_, layerAnchors(placement_.anchors));
    zwlr_layer_surface_v1_set_margin(layerSurface_, placement_.margins.top(),
                                     placement_.margins.right(), placement_.margins.bottom(),
                                     placement_.margins.left());
}

void LayerShellSurface::createSurface() {
    surface_ = wl_compositor_create_surface(compositor_);
    // An empty input region: pointer and touch go to whatever lies below.
    wl_region* nothing = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface_, nothing);
    wl_region_destroy(nothing);
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(layerShell_, surface_, chosenOutput(),
                                                          ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                          nameSpace_.toUtf8().constData());
    zwlr_layer_surface_v1_add_listener(layerSurface_, &LayerShellListeners::layerSurfaceListener,
                                       this);
    applyPlacement();
    // Never the keyboard's: typing goes on where it went.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_, 0);
    // Keeps out of the room panels hold, as the visible area of a screen does.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, 0);
    configured_ = false;
    // The first commit carries no buffer: the compositor answers with a configure.
    wl_surface_commit(surface_);
    flush();
}

void LayerShellSurface::destroySurface() {
    if (layerSurface_ != nullptr) {
        zwlr_layer_surface_v1_destroy(layerSurface_);
        layerSurface_ = nullptr;
    }
    if (surface_ != nullptr) {
        wl_surface_destroy(surface_);
        surface_ = nullptr;
    }
    configured_ = false;
    flush();
}

void LayerShellSurface::present(const QImage& image) {
    pending_ = image;
    if (layerSurface_ == nullptr) {
        createSurface();
        return; // drawn once configured
    }
    if (configured_) {
        commitImage();
    }
}

void LayerShellSurface::hide() {
    pending_ = QImage();
    destroySurface();
}

void LayerShellSurface::configured(std::uint32_t serial) {
    zwlr_layer_surface_v1_ack_configure(layerSurface_, serial);
    configured_ = true;
    if (!pending_.isNull()) {
        commitImage();
    } else {
        wl_surface_commit(surface_);
    }
    flush();
}

void LayerShellSurface::compositorClosed() {
    destroySurface();
    emit closed();
}

void LayerShellSurface::outputChanged() {
    const int now = scale();
    if (now != lastScale_) {
        lastScale_ = now;
        emit scaleChanged();
    }
}

LayerShellSurface::Buffer* LayerShellSurface::freeBuffer(QSize size) {
    for (auto& buffer : buffers_) {
        if (!buffer->busy && buffer->size == size) {
            return buffer.get();
        }
    }
    // Buffers of another size are of no more use once free.
    std::erase_if(buffers_, [&](const std::unique_ptr<Buffer>& buffer) {
        if (buffer->busy || buffer->size == size) {
            return false;
        }
        wl_buffer_destroy(buffer->buffer);
        munmap(buffer->data, buffer->bytes);
        return true;
    });
    if (buffers_.size() >= maxBuffers) {
        return nullptr;
    }
    const int stride = size.width() * 4;
    const std::size_t bytes =
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
    const int fd = memfd_create("tastolino-overlay", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
    // Premultiplied ARGB in the machine's byte order: QImage's ARGB32_Premultiplied.
    wl_buffer* wlBuffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride,
                                                    WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    auto buffer = std::make_unique<Buffer>();
    buffer->owner = this;
    buffer->buffer = wlBuffer;
    buffer->data = data;
    buffer->bytes = bytes;
    buffer->size = size;
    wl_buffer_add_listener(wlBuffer, &LayerShellListeners::bufferListener, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void LayerShellSurface::commitImage() {
    if (pending_.isNull() || surface_ == nullptr) {
        return;
    }
    const QImage image = pending_.format() == QImage::Format_ARGB32_Premultiplied
                             ? pending_
                             : pending_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Buffer* buffer = freeBuffer(image.size());
    if (buffer == nullptr) {
        return; // every buffer is with the compositor: drawn when one comes back
    }
    pending_ = QImage();
    const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(static_cast<char*>(buffer->data) + static_cast<std::size_t>(y) * rowBytes,
                    image.constScanLine(y), rowBytes);
    }
    buffer->busy = true;
    const int imageScale = std::max(1, static_cast<int>(image.devicePixelRatio() + 0.5));
    wl_surface_set_buffer_scale(surface_, imageScale);
    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, placement_.size.width(), placement_.size.height());
    wl_surface_commit(surface_);
    ++framesCommitted_;
    flush();
}

void LayerShellSurface::bufferReleased(Buffer* buffer) {
    buffer->busy = false;
    if (!pending_.isNull() && configured_) {
        commitImage();
    }
}
