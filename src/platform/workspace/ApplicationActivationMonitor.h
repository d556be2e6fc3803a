#pragma once

#include <QObject>

#include <memory>

// Tells when this program becomes the active one, and when another program's window is
// activated (X11's _NET_ACTIVE_WINDOW; nothing on a server that does not publish it).
class ApplicationActivationMonitor : public QObject {
    Q_OBJECT

public:
    // Watches the running session. A monitor made with `watchSession` false only forwards what
    // is emitted on it, for tests.
    explicit ApplicationActivationMonitor(bool watchSession = true, QObject* parent = nullptr);
    ~ApplicationActivationMonitor() override;

signals:
    void thisApplicationActivated();
    void otherApplicationActivated();

private:
    class X11Watcher;
    std::unique_ptr<X11Watcher> x11_;
};
