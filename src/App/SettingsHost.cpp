#include "App/SettingsHost.h"

#include "App/SettingsWindowOpener.h"
#include "Core/NotificationCenter.h"
#include "platform/windows/WindowActivation.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace {

std::vector<SettingsHost*>& hosts() {
    static std::vector<SettingsHost*> list;
    return list;
}

// Stands in for the settings window until the program has one.
class PlaceholderSettingsWindow : public QWidget {
public:
    PlaceholderSettingsWindow() {
        setWindowTitle(QObject::tr("Tastolino Settings"));
        resize(480, 520);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted()) {
            SettingsWindowOpener::notifySettingsClosed();
        }
    }
};

} // namespace

SettingsHost::SettingsHost(QObject* parent) : QObject(parent), factory_(&placeholderWindow) {
    hosts().push_back(this);
    NotificationCenter& center = NotificationCenter::shared();
    center.addObserver(NotificationCenter::openSettingsRequest, this, [this] { openRequested(); });
    center.addObserver(NotificationCenter::settingsWindowClosed, this,
                       [this] { setActivationPolicy(ActivationPolicy::accessory); });
}

SettingsHost::~SettingsHost() {
    std::erase(hosts(), this);
    delete window_.data();
}

SettingsHost* SettingsHost::first() {
    for (SettingsHost* host : hosts()) {
        if (host->isOpen()) {
            return host;
        }
    }
    return nullptr;
}

QWidget* SettingsHost::placeholderWindow() {
    return new PlaceholderSettingsWindow;
}

void SettingsHost::open() {
    open_ = true;
    origin_ = QPoint(-10000, -10000);
}

QString SettingsHost::identifier() const {
    return open_ ? SettingsWindowOpener::hostIdentifier : QString();
}

void SettingsHost::park() {
    origin_ = QPoint(-10000, -10000);
    ++orderedBack_;
}

void SettingsHost::openRequested() {
    setActivationPolicy(ActivationPolicy::regular);
    // Each step runs in its own task after its wait, as the request's steps do.
    QTimer::singleShot(activateDelayMs, this, [this] {
        ++activations_;
        openSettingsWindow();
        QTimer::singleShot(raiseDelayMs, this, [this] {
            QWidget* window = SettingsWindowOpener::findSettingsWindow();
            if (window == nullptr) {
                return;
            }
            window->show();
            window->raise();
            window->activateWindow();
            if (QWindow* handle = window->windowHandle()) {
                handle->requestActivate();
                // Qt's request carries no proof of the user's wish, which desktops that keep
                // focus from being taken want: the launcher's token, or a real timestamp.
                WindowActivation::bringToFront(*handle, std::exchange(activationToken_, {}));
            }
            emit settingsWindowRaised(window);
        });
    });
}

void SettingsHost::openSettingsWindow() {
    if (window_ == nullptr && factory_) {
        window_ = factory_();
        if (window_ == nullptr) {
            return;
        }
        ++windowsMade_;
        if (window_->objectName().isEmpty()) {
            window_->setObjectName(SettingsWindowOpener::settingsWindowIdentifier);
        }
        // First shown in the middle of the primary screen, where a window manager would put a
        // new window (without one, or for want of a tray, it landed at the top-left corner);
        // afterwards it comes back where the user left it.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), window_->size());
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    if (window_ != nullptr) {
        window_->show();
    }
}

void SettingsHost::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
    emit activationPolicyChanged(policy);
}
