#pragma once

#include <QString>

#include <optional>

// The desktop's login item for this program: an XDG autostart entry, by default
// $XDG_CONFIG_HOME/autostart/tastolino.desktop. The file on disk is the truth; nothing is cached.
//
// It counts as enabled when it exists, can be read, starts `program` (its Exec's first word,
// unquoted) and is not switched off (Hidden=true; GNOME's X-GNOME-Autostart-enabled=false). Written
// atomically, so a crash leaves the old entry or the new one.
class AutostartEntry {
public:
    explicit AutostartEntry(QString filePath = defaultFilePath());

    static QString defaultFilePath();
    // What starts this copy: the AppImage file when running from one ($APPIMAGE), else this
    // executable; always absolute.
    static QString programPath();

    const QString& filePath() const { return filePath_; }

    bool isEnabled(const QString& program = programPath()) const;
    // Each returns the system's description of what failed, or nothing on success.
    std::optional<QString> enable(const QString& program = programPath());
    std::optional<QString> disable();

    // The Exec value that runs `program` with no arguments, quoted and escaped as desktop entries
    // want it; and the program an Exec value starts (empty when it cannot be read).
    static QString execValue(const QString& program);
    static QString programOfExecValue(const QString& exec);

private:
    QString filePath_;
};
