#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTimer>

#include <functional>

// A typed key-value store kept in one JSON file, taking the place of the desktop's user defaults:
// Booleans, numbers and strings stay apart; registered defaults answer for absent keys and are
// never written; every write replaces the file atomically.
//
// Writes are coalesced: a change is written at once unless the file was written less than
// `writeInterval` ago; then it is written when the interval is over, together with whatever else
// changed meanwhile. So a dragged slider writes the file ten times a second at most, and the last
// value always lands. flush() (and the destructor) writes a pending change at once. Main thread.
//
// A file that cannot be read or parsed is moved aside (settings.json.unreadable-<time stamp>),
// never deleted or overwritten; the store then starts empty and the next write creates a fresh
// file. Only a regular file of at most `maximumFileSize` bytes is read; anything else (a FIFO, a
// device, a huge file) counts as unreadable. When the unreadable file cannot be moved aside (a
// read-only folder), nothing is written until it can be.
//
// The folders it creates are the user's alone (0700) and the file is 0600, whatever the umask.
class SettingsStore {
public:
    // The store at $XDG_CONFIG_HOME/tastolino/settings.json (~/.config/... by default).
    static QString defaultFilePath();

    static constexpr int writeInterval = 100; // ms
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    explicit SettingsStore(QString filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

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

    // Writes a pending change now. True when nothing is left unwritten.
    bool flush();
    bool hasPendingWrite() const { return pendingWrite_.isActive(); }
    // Files written so far, for tests and diagnostics.
    int writes() const { return writes_; }

    // Why the last write failed, as a sentence naming the file and the system's reason; empty
    // after a write that succeeded. A new problem is also said once on stderr.
    const QString& saveProblem() const { return saveProblem_; }
    // Called whenever saveProblem() changes.
    void setSaveProblemHandler(std::function<void(const QString&)> handler) {
        saveProblemHandler_ = std::move(handler);
    }

private:
    void load();
    // True when the unreadable file is no longer in the way.
    bool moveUnreadableAside();
    void set(const QString& key, const QJsonValue& value);
    void scheduleSave();
    bool save();
    // Records the outcome of a write (no reason: it worked); false, for a failed write to return.
    bool reportSaveProblem(const QString& reason);

    QString filePath_;
    QString setAsidePath_;
    QJsonObject values_;
    QJsonObject defaults_;
    QTimer pendingWrite_;
    QElapsedTimer sinceLastWrite_;
    // A write failed: the values wait in memory for the next write.
    bool unsaved_ = false;
    // The file at filePath_ could not be read and is still there.
    bool unreadableInPlace_ = false;
    int writes_ = 0;
    QString saveProblem_;
    std::function<void(const QString&)> saveProblemHandler_;
};
