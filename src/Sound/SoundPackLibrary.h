#pragma once

#include "Sound/SoundPack.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <thread>
#include <vector>

// The user's sound packs: one folder each in the packs folder ($XDG_DATA_HOME/tastolino/packs).
// It lists them (and lists them again when the folder changes, whoever changed it), adds one from
// a folder or an archive on a worker thread, and removes one. Main thread only.
class SoundPackLibrary : public QObject {
    Q_OBJECT

public:
    // The program's library, built and owned by the application's services.
    static SoundPackLibrary& shared();
    static std::filesystem::path standardFolder();

    // Lists `folder` (made when missing) at once; what an interrupted import or removal left
    // there is cleared away.
    explicit SoundPackLibrary(std::filesystem::path folder, QObject* parent = nullptr);
    ~SoundPackLibrary() override;

    const std::filesystem::path& folder() const { return folder_; }
    // By name, then by folder name.
    const std::vector<SoundPack>& packs() const { return packs_; }
    const SoundPack* find(const QString& id) const;
    QStringList ids() const;

    // Reads the folder again now; packsChanged() when the list differs.
    void rescan();

    bool isImporting() const { return importer_.joinable(); }
    // Adds the pack at `source` (a folder, or a .zip or .tar.gz archive) in the background;
    // importFinished() follows on the main thread, after the list has been read again. False
    // when an import is already running.
    bool importPack(const std::filesystem::path& source);

    // Deletes the pack's folder (taken out of the list in one step). False, with `error`, when
    // it could not.
    bool removePack(const QString& id, QString& error);

    // Why the pack could not be played when it was last loaded (broken or changed since it was
    // added), or empty. Set by whoever loads packs; shown where packs are chosen.
    QString playFailure(const QString& id) const { return playFailures_.value(id); }
    void setPlayFailure(const QString& id, const QString& message);

signals:
    void packsChanged();
    void importStarted();
    // `error` names the file and says what is wrong when the pack was not added.
    void importFinished(bool added, const QString& id, const QString& name, const QString& error);
    void playFailuresChanged();

private:
    std::vector<SoundPack> readFolder() const;
    void watchFolder();

    std::filesystem::path folder_;
    std::vector<SoundPack> packs_;
    QHash<QString, QString> playFailures_;
    QFileSystemWatcher watcher_;
    QTimer rescanTimer_;
    std::thread importer_;
};
