#include "platform/permissions/SystemInputAccess.h"

#include "platform/input/SystemKeyEventSource.h"
#include "platform/paths/ExecutableLocation.h"
#include "platform/paths/ResourceDirectory.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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
               // A keyboard unplugged meanwhile took its entries with it: skipped, the rest go on.
               "        if ! major=$(stat -c %t \"$node\" 2>/dev/null) || "
               "! minor=$(stat -c %T \"$node\" 2>/dev/null) ||\n"
               "            [ -z \"$major\" ] || [ -z \"$minor\" ]; then\n"
               "            printf 'Skipped %s: it was unplugged meanwhile.\\n' \"$node\" >&2\n"
               "            continue\n"
               "        fi\n"
               "        device=\"c$((0x$major)):$((0x$minor))\"\n"
               "        grep -qx 'E:ID_INPUT_KEYBOARD=1' \"/run/udev/data/$device\" 2>/dev/null "
               "|| continue\n"
               "        for user in $(getfacl -cpn \"$node\" 2>/dev/null | sed -n "
               "'s/^user:\\([0-9][0-9]*\\):.*/\\1/p'); do\n"
               "            if ! setfacl -x \"u:$user\" \"$node\"; then\n"
               "                if [ -e \"$node\" ]; then\n"
               "                    status=1\n"
               "                else\n"
               "                    printf 'Skipped %s: it was unplugged meanwhile.\\n' "
               "\"$node\" >&2\n"
               "                    break\n"
               "                fi\n"
               "            fi\n"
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

SystemInputAccess::~SystemInputAccess() {
    if (prompt_ == nullptr || prompt_->state() == QProcess::NotRunning) {
        return;
    }
    // Quitting while a prompt is open: it goes with the program. A helper already running as root
    // cannot be stopped from here; it is left to finish rather than waited for.
    prompt_->disconnect();
    prompt_->kill();
    // One that never started (no pkexec) is not running either once that has been heard.
    if (!prompt_->waitForFinished(500) && prompt_->state() != QProcess::NotRunning) {
        (void)prompt_.release();
    }
}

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

std::optional<InputAccess::Outcome> SystemInputAccess::grantCannotStart() {
    const QFileInfo elevator(elevator_);
    const bool found = elevator.isAbsolute() ? elevator.isFile() && elevator.isExecutable()
                                             : !QStandardPaths::findExecutable(elevator_).isEmpty();
    if (!found) {
        return Outcome{Outcome::Kind::noElevator, elevator_};
    }
    return std::nullopt;
}

QString SystemInputAccess::manualGrantCommand() {
    const auto helper = helperFolder_ / grantHelper;
    if (isRootsOwn(helper)) {
        return QStringLiteral("sudo ") + QString::fromStdString(helper.string());
    }
    // The same steps in one line: the rule's lines hold no single quote.
    QString lines;
    for (const QString& line : ruleText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        lines += QStringLiteral(" '") + line + QLatin1Char('\'');
    }
    return QStringLiteral("printf '%s\\n'") + lines + QStringLiteral(" | sudo tee ") + ruleFile() +
           QStringLiteral(" >/dev/null && sudo udevadm control --reload-rules && sudo udevadm "
                          "trigger --subsystem-match=input --action=change");
}

QString SystemInputAccess::manualRevokeCommand() {
    const auto helper = helperFolder_ / revokeHelper;
    if (isRootsOwn(helper)) {
        return QStringLiteral("sudo ") + QString::fromStdString(helper.string());
    }
    // The helper's steps in one line: the rule goes, then this user's entries come off the event
    // nodes, and the trigger gives them back where another rule still tags a node.
    return QStringLiteral("sudo rm -f ") + ruleFile() +
           QStringLiteral(" && sudo udevadm control --reload-rules && sudo setfacl -x "
                          "\"u:$(id -u)\" /dev/input/event*; sudo udevadm trigger "
                          "--subsystem-match=input --action=change");
}

bool SystemInputAccess::hasInstalledGrant() {
    return QFileInfo::exists(ruleFile());
}

void SystemInputAccess::requestAccess() {
    runElevated(Request::grant, grantCommand());
}

void SystemInputAccess::revokeAccess() {
    runElevated(Request::revoke, revokeCommand());
}

InputAccess::Outcome SystemInputAccess::outcomeOf(int exitCode, const QByteArray& errorOutput) {
    // The first line that says something; pkexec's own start with this.
    static const QString pkexecPrefix = QStringLiteral("Error executing command as another user: ");
    QString detail;
    for (const QByteArray& line : errorOutput.split('\n')) {
        detail = QString::fromUtf8(line).trimmed();
        if (!detail.isEmpty()) {
            break;
        }
    }
    if (detail.startsWith(pkexecPrefix)) {
        detail = detail.mid(pkexecPrefix.size());
    }
    detail.truncate(300);
    switch (exitCode) {
    case 0:
        return {Outcome::Kind::completed, {}};
    case 126:
        return {Outcome::Kind::dismissed, detail};
    case 127:
        if (detail.contains(QStringLiteral("authentication agent"), Qt::CaseInsensitive)) {
            return {Outcome::Kind::noAgent, detail};
        }
        return {Outcome::Kind::refused, detail};
    default:
        return {Outcome::Kind::refused, detail};
    }
}

void SystemInputAccess::runElevated(Request request, const QStringList& command) {
    if (promptStillOpen()) {
        return;
    }
    prompt_ = std::make_unique<QProcess>();
    QProcess* prompt = prompt_.get();
    prompt->setProcessChannelMode(QProcess::SeparateChannels);
    prompt->setStandardOutputFile(QProcess::nullDevice());
    prompt->setStandardInputFile(QProcess::nullDevice());
    // Reported once the event loop runs again, never from inside the click that started it.
    QObject::connect(prompt, &QProcess::errorOccurred, prompt,
                     [this, request, prompt](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             const QString reason = prompt->errorString();
                             QMetaObject::invokeMethod(
                                 prompt,
                                 [this, request, reason] {
                                     report(request, {Outcome::Kind::noElevator, reason});
                                 },
                                 Qt::QueuedConnection);
                         }
                     });
    QObject::connect(prompt, &QProcess::finished, prompt,
                     [this, request, prompt](int exitCode, QProcess::ExitStatus status) {
                         const QByteArray errors = prompt->readAllStandardError();
                         report(request, status == QProcess::NormalExit
                                             ? outcomeOf(exitCode, errors)
                                             : Outcome{Outcome::Kind::refused,
                                                       QString::fromUtf8(errors).trimmed()});
                     });
    prompt->start(elevator_, command);
}

bool SystemInputAccess::promptStillOpen() const {
    return prompt_ != nullptr && prompt_->state() != QProcess::NotRunning;
}

void SystemInputAccess::openSettingsPage() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(resourceFile("input-access.html")));
}
