#include "Sound/SoundPackLibrary.h"

#include "Core/SharedInstance.h"
#include "Sound/SoundPackImporter.h"
#include "Sound/SoundPackManifest.h"
#include "platform/files/FolderTree.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>
#include <system_error>

namespace {

// Changes come in bursts (an import makes and removes its work folder): read once they settle.
constexpr int rescanDelayMs = 150;

QString text(const char* source) {
    return QCoreApplication::translate("SoundPack", source);
}

} // namespace

SoundPackLibrary& SoundPackLibrary::shared() {
    return SharedInstance<SoundPackLibrary>::get();
}

std::filesystem::path SoundPackLibrary::standardFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(data.toStdString()) / "tastolino" / "packs";
}

SoundPackLibrary::SoundPackLibrary(std::filesystem::path folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // Only one copy of the program runs: a work folder here is from one that was cut short.
    for (const auto& entry : FolderTree::list(folder_)) {
        if (entry.type == FolderTree::EntryType::folder &&
            (entry.name.starts_with(SoundPackImporter::workFolderPrefix) ||
             entry.name.starts_with(".removing-"))) {
            FolderTree::removeQuietly(folder_ / entry.name);
        }
    }
    packs_ = readFolder();

    rescanTimer_.setSingleShot(true);
    rescanTimer_.setInterval(rescanDelayMs);
    connect(&rescanTimer_, &QTimer::timeout, this, &SoundPackLibrary::rescan);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { rescanTimer_.start(); });
    watchFolder();
}

SoundPackLibrary::~SoundPackLibrary() {
    if (importer_.joinable()) {
        importer_.join();
    }
}

void SoundPackLibrary::watchFolder() {
    const QString path = QString::fromStdString(folder_.string());
    if (!watcher_.directories().contains(path)) {
        watcher_.addPath(path);
    }
}

const SoundPack* SoundPackLibrary::find(const QString& id) const {
    const auto found = std::find_if(packs_.begin(), packs_.end(),
                                    [&id](const SoundPack& pack) { return pack.id == id; });
    return found == packs_.end() ? nullptr : &*found;
}

QStringList SoundPackLibrary::ids() const {
    QStringList list;
    for (const auto& pack : packs_) {
        list.append(pack.id);
    }
    return list;
}

std::vector<SoundPack> SoundPackLibrary::readFolder() const {
    std::vector<SoundPack> found;
    for (const auto& entry : FolderTree::list(folder_)) {
        if (entry.type != FolderTree::EntryType::folder || entry.name.starts_with('.')) {
            continue;
        }
        const std::filesystem::path folder = folder_ / entry.name;
        if (!SoundPackManifest::looksLikePack(folder)) {
            continue;
        }
        const QString id = QString::fromStdString(entry.name);
        QString name = SoundPackManifest::readName(folder);
        if (name.isEmpty()) {
            name = SoundPackManifest::cleanName(id);
        }
        found.push_back({id, name, folder});
    }
    std::sort(found.begin(), found.end(), [](const SoundPack& a, const SoundPack& b) {
        const int order = QString::localeAwareCompare(a.name, b.name);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return found;
}

void SoundPackLibrary::rescan() {
    // The folder may have been made again since: watch it anew.
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    watchFolder();
    std::vector<SoundPack> found = readFolder();
    if (found != packs_) {
        packs_ = std::move(found);
        emit packsChanged();
    }
}

bool SoundPackLibrary::importPack(const std::filesystem::path& source) {
    if (importer_.joinable()) {
        return false;
    }
    QStringList taken;
    for (const auto& pack : packs_) {
        taken.append(pack.name);
    }
    emit importStarted();
    importer_ = std::thread([this, source, taken, folder = folder_] {
        const SoundPackImporter::Result result = SoundPackImporter::import(source, folder, taken);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                importer_.join();
                rescan();
                emit importFinished(result.added, result.id, result.name, result.error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool SoundPackLibrary::removePack(const QString& id, QString& error) {
    const SoundPack* pack = find(id);
    if (pack == nullptr) {
        rescan();
        return true; // gone already
    }
    if (!FolderTree::remove(pack->folder)) {
        error = text("“%1” could not be removed from %2.")
                    .arg(pack->name, QString::fromStdString(folder_.string()));
        return false;
    }
    rescan();
    return true;
}

void SoundPackLibrary::setPlayFailure(const QString& id, const QString& message) {
    if (playFailures_.value(id) == message) {
        return;
    }
    if (message.isEmpty()) {
        playFailures_.remove(id);
    } else {
        playFailures_.insert(id, message);
    }
    emit playFailuresChanged();
}
