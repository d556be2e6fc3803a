#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A connection of its own to the X server, listening for changes of the root window's
// _NET_ACTIVE_WINDOW property; read on the main thread through a socket notifier.
class ApplicationActivationMonitor::X11Watcher {
public:
    explicit X11Watcher(ApplicationActivationMonitor& owner) : owner_(owner) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            return;
        }
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            return;
        }
        activeWindowAtom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XFlush(display_);
        notifier_ =
            std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &owner_,
                         [this] { drain(); });
    }

    ~X11Watcher() {
        notifier_.reset();
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    X11Watcher(const X11Watcher&) = delete;
    X11Watcher& operator=(const X11Watcher&) = delete;

private:
    void drain() {
        bool activated = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == activeWindowAtom_) {
                activated = true;
            }
        }
        // Our own windows becoming active are reported through the application state instead.
        if (activated && QGuiApplication::applicationState() != Qt::ApplicationActive) {
            emit owner_.otherApplicationActivated();
        }
    }

    ApplicationActivationMonitor& owner_;
    Display* display_ = nullptr;
    Atom activeWindowAtom_ = None;
    std::unique_ptr<QSocketNotifier> notifier_;
};

ApplicationActivationMonitor::ApplicationActivationMonitor(bool watchSession, QObject* parent)
    : QObject(parent) {
    if (!watchSession) {
        return;
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        emit thisApplicationActivated();
                    }
                });
    }
    x11_ = std::make_unique<X11Watcher>(*this);
}

ApplicationActivationMonitor::~ApplicationActivationMonitor() = default;
