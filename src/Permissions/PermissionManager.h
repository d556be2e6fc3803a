#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class ApplicationActivationMonitor;
class InputAccess;

// Keeps track of whether the program may read the session's key events, and offers the two
// actions that the user interface needs: ask for access, and open the page that explains it.
//
// The state is read again whenever this program becomes active, whenever another program is
// activated while access is missing, and once a second for as long as it is missing. Every
// refresh announces the value (objectWillChange(), then hasInputMonitoringAccessWillChange()
// before it is stored), changed or not. Main thread only.
class PermissionManager : public QObject {
    Q_OBJECT

public:
    static PermissionManager& shared();

    // `access` and `activations` must outlive the manager. Refreshes at once.
    PermissionManager(InputAccess& access, ApplicationActivationMonitor& activations,
                      QObject* parent = nullptr);
    ~PermissionManager() override;

    bool hasInputMonitoringAccess() const { return hasInputMonitoringAccess_; }
    // Accessibility trust without input access: never the case on Linux.
    bool hasAccessibilityOnly() const;
    bool isPolling() const { return pollingTimer_ != nullptr; }

    // Shows the user what a grant installs and returns whether they want it; the program's is a
    // dialog. Without one, a grant that needs confirming does not start.
    using GrantConfirmation = std::function<bool(const QString& whatIsInstalled)>;
    void setGrantConfirmation(GrantConfirmation confirmation) {
        grantConfirmation_ = std::move(confirmation);
    }

    void refreshAccessStatus();
    // Starts the system's grant, then refreshes. The result is the state after the refresh. When
    // the system asks for it, the user confirms what will be installed first; declined, nothing
    // starts.
    bool requestAccess();
    // Starts taking the grant back, and watches for the access to go for a while.
    void revokeAccess();
    void openInputMonitoringSettings();

    static constexpr int pollingIntervalMs = 1000;
    static constexpr int revokeWatchSeconds = 30;

signals:
    void objectWillChange();
    void hasInputMonitoringAccessWillChange(bool newValue);

private:
    void setHasInputMonitoringAccess(bool value);
    void startObservingForegroundChanges();
    void startPollingIfNeeded();
    void stopPolling();
    void postRefresh(bool onlyWhileMissing);

    InputAccess& access_;
    ApplicationActivationMonitor& activations_;
    bool hasInputMonitoringAccess_ = false;
    QMetaObject::Connection activationObserver_;
    QMetaObject::Connection workspaceObserver_;
    QTimer* pollingTimer_ = nullptr;
    GrantConfirmation grantConfirmation_;
    QTimer revokeWatch_;
    int revokeChecksLeft_ = 0;
};
