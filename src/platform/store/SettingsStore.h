#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A typed key-value store kept in one JSON file, taking the place of the desktop's user defaults:
// Booleans, numbers and strings stay apart; registered defaults answer for absent keys and are
// never written; every write replaces the file atomically, at once.
//
// A file that cannot be read or parsed is moved aside (settings.json.unreadable-<time stamp>),
// never deleted or overwritten; the store then starts empty and the next write creates a fresh
// file.
class SettingsStore {
public:
    // The store at $XDG_CONFIG_HOME/tastolino/settings.json (~/.config/... by default).
    static QString defaultFilePath();

    explicit SettingsStore(QString filePath);

    const QString& filePath() const { return filePath_; }
    // Where an unreadable file was moved at load, or empty.
    const QString& setAsidePath() const { return setAsidePath_; }

    void registerDefaults(const QJsonObject& defaults);

    // The stored value, else the registered default, else an undefined value.
    QJsonValue object(const QString& key) const;
    // A Boolean reading: true for true, for a non-zero number and for "true"/"yes"/"1";
    // false otherwise and when absent.
    bool boolValue(const QString& key) const;
    bool contains(const QString& key) const { return values_.contains(key); }

    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);

private:
    void load();
    void set(const QString& key, const QJsonValue& value);
    bool save() const;

    QString filePath_;
    QString setAsidePath_;
    QJsonObject values_;
    QJsonObject defaults_;
};
