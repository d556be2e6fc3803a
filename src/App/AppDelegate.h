#pragma once

#include "App/SingleInstance.h"

#include <QObject>

class ApplicationServices;

// Receives the program's life-cycle events: makes sure only one copy runs,
// brings the services up in a fixed order once launched, and releases the hot
// keys and writes the settings at the end.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);

    // False when another copy runs: it has been asked to come forward (with this launch's
    // activation token; not for a launch at login, which shows nothing) and this one must end
    // before launching anything.
    bool applicationWillFinishLaunching(bool launchedAtLogin = false);
    // Posts the launch task: the coordinator (settings and access state), every
    // service in line with the settings, then the hot keys. `services` must
    // outlive the event loop.
    void applicationDidFinishLaunching(ApplicationServices& services);
    void applicationWillTerminate();

    SingleInstance& singleInstance() { return singleInstance_; }

signals:
    // The launch task has run: the services reflect the stored settings.
    void launched();
    // Another copy asked this one to come forward, with its launcher's token (or none).
    void activationRequested(const QString& activationToken);

private:
    SingleInstance singleInstance_;
    ApplicationServices* services_ = nullptr;
};
