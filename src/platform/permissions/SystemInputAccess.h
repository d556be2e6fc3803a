#pragma once

#include "platform/permissions/InputAccess.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>

class QProcess;

// Input access on Linux: a keyboard event device under /dev/input that this user can read, or an
// X11 session (whose server hands out key events without asking). Asking for access installs a
// udev rule that gives the user at the seat access to keyboard devices, as root through pkexec.
//
// Only helpers that the system's package installed are run as they are: root's own files in
// root's own folders, named by the package's polkit action. A copy in a folder this user can
// write to (a build tree, ~/.local) could have been changed by anything running as the user, so
// it is not run at all: the same fixed steps run through pkexec's shell instead, after the user has
// seen the exact rule (grantToConfirm()).
//
// The prompt runs as a child of this program, so that its end is known: a missing pkexec, no
// polkit agent to show the prompt, a refusal or failed steps are reported with pkexec's or the
// helper's own words, and access is read again as soon as it is over.
class SystemInputAccess : public InputAccess {
public:
    // `helperFolder` holds the helpers: by default <installation>/libexec/tastolino, beside the
    // program's bin/.
    // `elevator` runs a command as root after asking for the administrator's password. pkexec by
    // its full path: one looked up through PATH (~/.local/bin comes first on some systems) could
    // be anything the user's programs put there, showing a password prompt of its own.
    explicit SystemInputAccess(std::filesystem::path helperFolder = defaultHelperFolder(),
                               QString elevator = QStringLiteral("/usr/bin/pkexec"));
    ~SystemInputAccess() override;
    static std::filesystem::path defaultHelperFolder();

    bool hasListenAccess() override;
    QString grantToConfirm() override;
    std::optional<Outcome> grantCannotStart() override;
    QString manualGrantCommand() override;
    QString manualRevokeCommand() override;
    void requestAccess() override;
    void revokeAccess() override;
    bool hasInstalledGrant() override;
    void openSettingsPage() override;

    static QString ruleFile();
    // The rule exactly as the grant writes it.
    static QString ruleText();
    // True when no one but root can change the file: it and every folder above it belong to root
    // and are writable by nobody else, and it is no symbolic link.
    static bool isRootsOwn(const std::filesystem::path& file);

    // The program pkexec runs and its arguments, for each action.
    QStringList grantCommand() const;
    QStringList revokeCommand() const;

    // What an ended prompt amounts to, from pkexec's exit status and what it or the helper wrote
    // to the error output (pkexec: 126 when dismissed, 127 when not authorized or no agent).
    static Outcome outcomeOf(int exitCode, const QByteArray& errorOutput);

private:
    // The helper when it is root's own, else the same steps through pkexec's shell.
    QStringList commandFor(const char* helperName, const QString& steps) const;
    // Starts `command` as root unless an earlier prompt is still open: a second click on
    // "Grant Access" would otherwise stack a second password prompt on the first.
    void runElevated(Request request, const QStringList& command);
    bool promptStillOpen() const;

    std::filesystem::path helperFolder_;
    QString elevator_;
    std::unique_ptr<QProcess> prompt_;
};
