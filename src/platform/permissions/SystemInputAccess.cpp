#include "platform/permissions/SystemInputAccess.h"

#include "platform/input/SystemKeyEventSource.h"
#include "platform/paths/ResourceDirectory.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace {

QString resourceFile(const char* name) {
    return QString::fromStdString((ResourceDirectory::path() / name).string());
}

} // namespace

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
