#include "Permissions/PermissionManager.h"

#include "Core/SharedInstance.h"
#include "platform/permissions/InputAccess.h"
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
    refreshAccessStatus();
    startObservingForegroundChanges();
}

PermissionManager::~PermissionManager() {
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
    } else {
        startPollingIfNeeded();
    }
}

bool PermissionManager::requestAccess() {
    const QString toConfirm = access_.grantToConfirm();
    if (!toConfirm.isEmpty() && !(grantConfirmation_ && grantConfirmation_(toConfirm))) {
        return hasInputMonitoringAccess_;
    }
    access_.requestAccess();
    refreshAccessStatus();
    return hasInputMonitoringAccess_;
}

void PermissionManager::revokeAccess() {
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
