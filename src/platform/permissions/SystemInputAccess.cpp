#include "platform/permissions/SystemInputAccess.h"

#include "platform/input/SystemKeyEventSource.h"
#include "platform/paths/ExecutableLocation.h"
#include "platform/paths/ResourceDirectory.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <sys/stat.h>

namespace {

const char* const grantHelper = "tastolino-grant-input-access";
const char* const revokeHelper = "tastolino-revoke-input-access";

QString resourceFile(const char* name) {
    return QString::fromStdString((ResourceDirectory::path() / name).string());
}

// The steps of the two helpers, for pkexec's shell when the helpers cannot be trusted. The rule
// is the only text in them that is not fixed here, and it is fixed too.
QString grantScript() {
    return QStringLiteral("set -eu\n"
                          "rule=") +
           SystemInputAccess::ruleFile() +
           QStringLiteral("\n"
                          "umask 022\n"
                          "cat > \"$rule.tmp\" <<'RULE'\n") +
           SystemInputAccess::ruleText() +
           QStringLiteral("RULE\n"
                          "mv \"$rule.tmp\" \"$rule\"\n"
                          "udevadm control --reload-rules\n"
                          "udevadm trigger --subsystem-match=input --action=change\n"
                          "udevadm settle --timeout=5 || true\n");
}

// The rule's uaccess tag gave the user at the seat an ACL entry on every keyboard node that
// nothing takes back when the rule goes: the user entries (only those) come off every keyboard
// event node, and the trigger gives them back where another rule still tags a node.
QString revokeScript() {
    return QStringLiteral("set -eu\n"
                          "rule=") +
           SystemInputAccess::ruleFile() +
           QStringLiteral(
               "\n"
               "rm -f \"$rule\"\n"
               "if command -v udevadm >/dev/null 2>&1; then\n"
               "    udevadm control --reload-rules || true\n"
               "fi\n"
               "status=0\n"
               "if command -v getfacl >/dev/null 2>&1 && command -v setfacl >/dev/null 2>&1; then\n"
               "    for node in /dev/input/event*; do\n"
               "        [ -c \"$node\" ] && [ ! -L \"$node\" ] || continue\n"
               "        device=\"c$((0x$(stat -c %t \"$node\"))):$((0x$(stat -c %T \"$node\")))\"\n"
               "        grep -qx 'E:ID_INPUT_KEYBOARD=1' \"/run/udev/data/$device\" 2>/dev/null "
               "|| continue\n"
               "        for user in $(getfacl -cpn \"$node\" | sed -n "
               "'s/^user:\\([0-9][0-9]*\\):.*/\\1/p'); do\n"
               "            setfacl -x \"u:$user\" \"$node\" || status=1\n"
               "        done\n"
               "    done\n"
               "else\n"
               "    echo \"getfacl and setfacl (package acl) are missing: keyboards plugged in "
               "now stay readable until they are plugged in again or the computer restarts.\" "
               ">&2\n"
               "    status=1\n"
               "fi\n"
               "if command -v udevadm >/dev/null 2>&1; then\n"
               "    udevadm trigger --subsystem-match=input --action=change || true\n"
               "    udevadm settle --timeout=5 || true\n"
               "fi\n"
               "exit \"$status\"\n");
}

} // namespace

std::filesystem::path SystemInputAccess::defaultHelperFolder() {
    const auto programFolder = ExecutableLocation::directory();
    if (programFolder.empty()) {
        return {};
    }
    return (programFolder.parent_path() / TASTOLINO_HELPER_SUBDIR).lexically_normal();
}

SystemInputAccess::SystemInputAccess(std::filesystem::path helperFolder, QString elevator)
    : helperFolder_(std::move(helperFolder)), elevator_(std::move(elevator)) {}

QString SystemInputAccess::ruleFile() {
    return QStringLiteral("/etc/udev/rules.d/70-tastolino-input.rules");
}

QString SystemInputAccess::ruleText() {
    return QStringLiteral(
        "# Installed by Tastolino: whoever is active at the seat may read and write keyboard "
        "event devices.\n"
        "SUBSYSTEM==\"input\", KERNEL==\"event*\", ENV{ID_INPUT_KEYBOARD}==\"1\", "
        "TAG+=\"uaccess\"\n");
}

bool SystemInputAccess::isRootsOwn(const std::filesystem::path& file) {
    if (!file.is_absolute()) {
        return false;
    }
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    for (std::filesystem::path at = file;; at = at.parent_path()) {
        if (::lstat(at.c_str(), &status) != 0 || status.st_uid != 0 ||
            (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return false;
        }
        if (at == at.root_path()) {
            return true;
        }
    }
}

bool SystemInputAccess::hasListenAccess() {
    return SystemKeyEventSource::preflightListenEventAccess();
}

QString SystemInputAccess::grantToConfirm() {
    if (isRootsOwn(helperFolder_ / grantHelper)) {
        return {};
    }
    return ruleFile() + QLatin1Char('\n') + ruleText();
}

QStringList SystemInputAccess::commandFor(const char* helperName, const QString& steps) const {
    const auto helper = helperFolder_ / helperName;
    if (isRootsOwn(helper)) {
        return {QString::fromStdString(helper.string())};
    }
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), steps};
}

QStringList SystemInputAccess::grantCommand() const {
    return commandFor(grantHelper, grantScript());
}

QStringList SystemInputAccess::revokeCommand() const {
    return commandFor(revokeHelper, revokeScript());
}

void SystemInputAccess::requestAccess() {
    runElevated(grantCommand());
}

void SystemInputAccess::revokeAccess() {
    runElevated(revokeCommand());
}

void SystemInputAccess::runElevated(const QStringList& command) {
    if (promptStillOpen()) {
        return;
    }
    qint64 pid = 0;
    openPrompt_ = QProcess::startDetached(elevator_, command, QString(), &pid) ? pid : 0;
}

bool SystemInputAccess::promptStillOpen() const {
    if (openPrompt_ <= 0) {
        return false;
    }
    // Detached, so this process cannot wait for it; its state says whether it still runs (a
    // zombie has ended, and waits for a reaper that may never come in a container).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(openPrompt_));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.read(512);
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && afterName + 2 < line.size() && line.at(afterName + 2) != 'Z' &&
           line.at(afterName + 2) != 'X';
}

void SystemInputAccess::openSettingsPage() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(resourceFile("input-access.html")));
}
