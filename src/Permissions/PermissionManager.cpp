#include "Permissions/PermissionManager.h"

#include "Core/SharedInstance.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

PermissionManager& PermissionManager::shared() {
    return SharedInstance<PermissionManager>::get();
}

PermissionManager::PermissionManager(InputAccess& access, ApplicationActivationMonitor& activations,
                                     QObject* parent)
    : QObject(parent), access_(access), activations_(activations) {
    revokeWatch_.setInterval(pollingIntervalMs);
    connect(&revokeWatch_, &QTimer::timeout, this, [this] {
        refreshAccessStatus();
        if (!hasInputMonitoringAccess_ || --revokeChecksLeft_ <= 0) {
            revokeWatch_.stop();
        }
    });
    access_.setOutcomeHandler(
        [this](InputAccess::Request request, const InputAccess::Outcome& outcome) {
            outcomeArrived(request, outcome);
        });
    refreshAccessStatus();
    startObservingForegroundChanges();
}

PermissionManager::~PermissionManager() {
    access_.setOutcomeHandler({});
    stopPolling();
    disconnect(activationObserver_);
    disconnect(workspaceObserver_);
}

bool PermissionManager::hasAccessibilityOnly() const {
    return !hasInputMonitoringAccess_ && access_.isAccessibilityTrusted();
}

void PermissionManager::refreshAccessStatus() {
    setHasInputMonitoringAccess(access_.hasListenAccess());
    if (hasInputMonitoringAccess_) {
        stopPolling();
        setGrantProblem(std::nullopt);
    } else {
        startPollingIfNeeded();
    }
    // The rule gone (typed away in a terminal, say), there is nothing left to revoke.
    if (revokeProblem_ && !access_.hasInstalledGrant()) {
        setRevokeProblem(std::nullopt);
    }
}

bool PermissionManager::requestAccess() {
    const std::optional<InputAccess::Outcome> cannotStart = access_.grantCannotStart();
    if (cannotStart) {
        // Said at once, under the button and in the confirmation if there is one.
        setGrantProblem(problemFor(InputAccess::Request::grant, *cannotStart));
    }
    const QString toConfirm = access_.grantToConfirm();
    if (!toConfirm.isEmpty() &&
        !(grantConfirmation_ && grantConfirmation_(toConfirm, grantProblem_))) {
        return hasInputMonitoringAccess_;
    }
    if (cannotStart) {
        return hasInputMonitoringAccess_;
    }
    setGrantProblem(std::nullopt);
    access_.requestAccess();
    refreshAccessStatus();
    return hasInputMonitoringAccess_;
}

bool PermissionManager::canRevokeAccess() const {
    return access_.hasInstalledGrant();
}

void PermissionManager::outcomeArrived(InputAccess::Request request,
                                       const InputAccess::Outcome& outcome) {
    using Kind = InputAccess::Outcome::Kind;
    if (outcome.kind != Kind::completed && outcome.kind != Kind::dismissed) {
        if (request == InputAccess::Request::grant) {
            setGrantProblem(problemFor(request, outcome));
        } else {
            setRevokeProblem(problemFor(request, outcome));
        }
    }
    // The prompt is over: what it changed shows now, not at the next poll.
    refreshAccessStatus();
}

PermissionManager::GrantProblem
PermissionManager::problemFor(InputAccess::Request request,
                              const InputAccess::Outcome& outcome) const {
    using Kind = InputAccess::Outcome::Kind;
    const bool grant = request == InputAccess::Request::grant;
    GrantProblem problem;
    problem.command = grant ? access_.manualGrantCommand() : access_.manualRevokeCommand();
    const bool canType = !problem.command.isEmpty();
    switch (outcome.kind) {
    case Kind::noElevator:
        problem.blocksGrant = true;
        if (grant) {
            problem.explanation =
                canType ? tr("Granting asks for the administrator password through pkexec, which "
                             "is not installed. Install the polkit package of your system, or run:")
                        : tr("Granting asks for the administrator password through pkexec, which "
                             "is not installed. Install the polkit package of your system.");
        } else {
            problem.explanation =
                canType ? tr("Revoking asks for the administrator password through pkexec, which "
                             "is not installed. Install the polkit package of your system, or run:")
                        : tr("Revoking asks for the administrator password through pkexec, which "
                             "is not installed. Install the polkit package of your system.");
        }
        break;
    case Kind::noAgent:
        problem.explanation =
            canType ? tr("No password prompt could be shown: no polkit agent is running. Install "
                         "the polkit agent of your desktop, or run:")
                    : tr("No password prompt could be shown: no polkit agent is running. Install "
                         "the polkit agent of your desktop.");
        break;
    case Kind::refused:
    case Kind::completed:
    case Kind::dismissed: {
        QString detail = outcome.detail;
        while (detail.endsWith(QLatin1Char('.'))) {
            detail.chop(1);
        }
        QString reason;
        if (grant) {
            reason = detail.isEmpty() ? tr("Access was not granted.")
                                      : tr("Access was not granted: %1.").arg(detail);
        } else {
            reason = detail.isEmpty() ? tr("Access was not revoked.")
                                      : tr("Access was not revoked: %1.").arg(detail);
        }
        problem.explanation =
            reason + QLatin1Char(' ') + (canType ? tr("Try again, or run:") : tr("Try again."));
        break;
    }
    }
    return problem;
}

void PermissionManager::setGrantProblem(std::optional<GrantProblem> problem) {
    if (problem == grantProblem_) {
        return;
    }
    emit objectWillChange();
    grantProblem_ = std::move(problem);
    emit grantProblemChanged();
}

void PermissionManager::setRevokeProblem(std::optional<GrantProblem> problem) {
    if (problem == revokeProblem_) {
        return;
    }
    emit objectWillChange();
    revokeProblem_ = std::move(problem);
    emit revokeProblemChanged();
}

void PermissionManager::revokeAccess() {
    // The same administrator prompt as a grant: without it, the user is told what to type.
    if (const std::optional<InputAccess::Outcome> cannotStart = access_.grantCannotStart()) {
        setRevokeProblem(problemFor(InputAccess::Request::revoke, *cannotStart));
        return;
    }
    setRevokeProblem(std::nullopt);
    access_.revokeAccess();
    // The rule goes after the administrator prompt, whenever that is answered: look once a second
    // for half a minute.
    revokeChecksLeft_ = revokeWatchSeconds;
    revokeWatch_.start();
}

void PermissionManager::openInputMonitoringSettings() {
    access_.openSettingsPage();
}

void PermissionManager::setHasInputMonitoringAccess(bool value) {
    emit objectWillChange();
    emit hasInputMonitoringAccessWillChange(value);
    hasInputMonitoringAccess_ = value;
}

void PermissionManager::startObservingForegroundChanges() {
    activationObserver_ =
        connect(&activations_, &ApplicationActivationMonitor::thisApplicationActivated, this,
                [this] { postRefresh(false); });
    workspaceObserver_ =
        connect(&activations_, &ApplicationActivationMonitor::otherApplicationActivated, this,
                [this] { postRefresh(true); });
}

void PermissionManager::postRefresh(bool onlyWhileMissing) {
    // The connection to `this` drops the task if the manager is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, onlyWhileMissing] {
            if (!onlyWhileMissing || !hasInputMonitoringAccess_) {
                refreshAccessStatus();
            }
        },
        Qt::QueuedConnection);
}

void PermissionManager::startPollingIfNeeded() {
    if (hasInputMonitoringAccess_ || pollingTimer_ != nullptr) {
        return;
    }
    pollingTimer_ = new QTimer(this);
    pollingTimer_->setInterval(pollingIntervalMs);
    connect(pollingTimer_, &QTimer::timeout, this, [this] { postRefresh(false); });
    pollingTimer_->start();
}

void PermissionManager::stopPolling() {
    delete pollingTimer_;
    pollingTimer_ = nullptr;
}
