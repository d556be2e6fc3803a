#include "platform/permissions/SystemInputAccess.h"

#include "Core/ResourceDirectory.h"
#include "platform/input/SystemKeyEventSource.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace {

QString resourceFile(const char* name) {
    return QString::fromStdString((ResourceDirectory::path() / name).string());
}

} // namespace

SystemInputAccess& SystemInputAccess::shared() {
    static SystemInputAccess instance;
    return instance;
}

bool SystemInputAccess::hasListenAccess() {
    return SystemKeyEventSource::preflightListenEventAccess();
}

void SystemInputAccess::requestAccess() {
    // The helper takes no arguments: what it installs is fixed inside it.
    QProcess::startDetached(QStringLiteral("pkexec"),
                            {resourceFile("tastolino-grant-input-access")});
}

void SystemInputAccess::openSettingsPage() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(resourceFile("input-access.html")));
}
