#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's login item for this program: an XDG autostart entry, by default
// $XDG_CONFIG_HOME/autostart/tastolino.desktop. The file on disk is the truth; nothing is cached.
//
// It counts as enabled when it exists, can be read, starts `program` (its Exec's first word,
// unquoted) and is not switched off (Hidden=true; GNOME's X-GNOME-Autostart-enabled=false). Written
// atomically, so a crash leaves the old entry or the new one. It starts the program with
// launchArgument(), so that a launch at login can be told from one by the user.
class AutostartEntry {
public:
    explicit AutostartEntry(QString filePath = defaultFilePath());

    static QString defaultFilePath();
    // What starts this copy: the AppImage file when running from one ($APPIMAGE), else this
    // executable; always absolute.
    static QString programPath();

    // What the entry passes the program: "--autostart".
    static QString launchArgument();

    const QString& filePath() const { return filePath_; }

    bool isEnabled(const QString& program = programPath()) const;
    // Each returns the system's description of what failed, or nothing on success.
    std::optional<QString> enable(const QString& program = programPath());
    std::optional<QString> disable();
    // Whether the entry passes launchArgument(); entries written by older versions do not.
    bool passesLaunchArgument() const;

    // The Exec value that runs `program` with no arguments, quoted and escaped as desktop entries
    // want it; the program an Exec value starts (empty when it cannot be read), and the
    // arguments that follow it.
    static QString execValue(const QString& program);
    static QString programOfExecValue(const QString& exec);
    static QStringList argumentsOfExecValue(const QString& exec);

private:
    QString filePath_;
};
