#pragma once

#include "platform/permissions/InputAccess.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class ApplicationActivationMonitor;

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

    // Why the last grant could not start or did not complete, said to the user under the button
    // that asked for it: the reason and what to do, ending in "or run:" when there is a command
    // to type instead.
    struct GrantProblem {
        QString explanation;
        QString command;
        // Nothing here can start a grant (pkexec is missing): asking again cannot help.
        bool blocksGrant = false;
        bool operator==(const GrantProblem&) const = default;
    };

    // Shows the user what a grant installs and returns whether they want it; the program's is a
    // dialog. `problem`: a reason it cannot start, or why the last one failed, to show with it.
    // Without a confirmation, a grant that needs confirming does not start.
    using GrantConfirmation = std::function<bool(const QString& whatIsInstalled,
                                                 const std::optional<GrantProblem>& problem)>;
    void setGrantConfirmation(GrantConfirmation confirmation) {
        grantConfirmation_ = std::move(confirmation);
    }

    void refreshAccessStatus();
    // Starts the system's grant, then refreshes. The result is the state after the refresh. When
    // the system asks for it, the user confirms what will be installed first; declined, nothing
    // starts. A grant that cannot start sets grantProblem() instead.
    bool requestAccess();
    // Starts taking the grant back, and watches for the access to go for a while; the state is
    // read again as soon as the system has answered. One that cannot start, or fails, sets
    // revokeProblem() instead.
    void revokeAccess();
    // Whether this program's grant is in place to be revoked (an X11 session needs none).
    bool canRevokeAccess() const;
    const std::optional<GrantProblem>& grantProblem() const { return grantProblem_; }
    // The same for the last revocation, said under "Revoke Access"; gone with the rule.
    const std::optional<GrantProblem>& revokeProblem() const { return revokeProblem_; }
    void openInputMonitoringSettings();

    static constexpr int pollingIntervalMs = 1000;
    static constexpr int revokeWatchSeconds = 30;

signals:
    void objectWillChange();
    void hasInputMonitoringAccessWillChange(bool newValue);
    // After grantProblem() has changed.
    void grantProblemChanged();
    // After revokeProblem() has changed.
    void revokeProblemChanged();

private:
    void setHasInputMonitoringAccess(bool value);
    void setGrantProblem(std::optional<GrantProblem> problem);
    void setRevokeProblem(std::optional<GrantProblem> problem);
    void outcomeArrived(InputAccess::Request request, const InputAccess::Outcome& outcome);
    GrantProblem problemFor(InputAccess::Request request,
                            const InputAccess::Outcome& outcome) const;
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
    std::optional<GrantProblem> grantProblem_;
    std::optional<GrantProblem> revokeProblem_;
    QTimer revokeWatch_;
    int revokeChecksLeft_ = 0;
};
