#include "Sound/SoundPackImporter.h"

#include "Sound/SoundPackDecoder.h"
#include "Sound/SoundPackManifest.h"
#include "platform/archive/ArchiveExtractor.h"
#include "platform/files/FolderTree.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace SoundPackImporter {
namespace {

// Longest folder name, in bytes: below the file system's 255 with room for " (99)".
constexpr qsizetype maximumFolderNameBytes = 200;

QString text(const char* source) {
    return QCoreApplication::translate("SoundPack", source);
}

// A name as given, shortened in its middle when it would not fit a message.
QString quoted(const std::string& name) {
    constexpr qsizetype longest = 120;
    const QString text = QString::fromStdString(name);
    if (text.size() <= longest) {
        return text;
    }
    qsizetype head = longest / 2;
    qsizetype tail = longest - head - 1;
    if (text.at(head - 1).isHighSurrogate()) {
        --head;
    }
    if (text.at(text.size() - tail).isLowSurrogate()) {
        --tail;
    }
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

// "Cherry MX.zip" and "Cherry MX.tar.gz" stand for "Cherry MX".
QString sourceName(const std::filesystem::path& source) {
    QString name = QString::fromStdString(source.filename().string());
    for (const char* suffix : {".tar.gz", ".tgz", ".zip", ".tar"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) &&
            name.size() > qsizetype(std::strlen(suffix))) {
            name.chop(qsizetype(std::strlen(suffix)));
            break;
        }
    }
    return name;
}

QString copyError(const FolderTree::Result& result, bool fromArchive) {
    const QString entry = quoted(result.entry);
    switch (result.failure) {
    case FolderTree::Failure::badName:
        return text("The archive names “%1”, which lies outside the pack.").arg(entry);
    case FolderTree::Failure::link:
        return text("“%1” is a link; a pack holds its files themselves.").arg(entry);
    case FolderTree::Failure::notRegularFile:
        return result.entry.empty() ? text("It is not a regular file.")
                                    : text("“%1” is not a regular file.").arg(entry);
    case FolderTree::Failure::tooManyEntries:
        return text("It holds more than %1 files and folders.")
            .arg(QLocale().toString(static_cast<int>(maximumEntries)));
    case FolderTree::Failure::tooLarge:
        return text("Its files come to more than %1 MB.").arg(maximumUnpackedBytes >> 20);
    case FolderTree::Failure::tooDeep:
        return text("“%1” lies more than %2 folders deep.").arg(entry).arg(maximumDepth - 1);
    case FolderTree::Failure::nameTwice:
        return text("“%1” comes twice in the archive.").arg(entry);
    case FolderTree::Failure::fileAndFolder:
        return text("“%1” is both a file and a folder in the archive.").arg(entry);
    case FolderTree::Failure::unwritable:
        return text("The packs folder cannot be written to.");
    case FolderTree::Failure::missing:
        return text("It is not there any more.");
    default:
        return fromArchive || result.entry.empty() ? text("It cannot be read.")
                                                   : text("“%1” cannot be read.").arg(entry);
    }
}

QString uniqueName(const QString& name, const QStringList& taken) {
    QString candidate = name;
    for (int number = 2; taken.contains(candidate, Qt::CaseInsensitive); ++number) {
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(number);
    }
    return candidate;
}

// A folder name for the pack: its name without what a file name cannot hold or would hide it.
QString folderNameFor(const QString& name) {
    QString folder = name;
    folder.replace(QLatin1Char('/'), QLatin1Char('-'));
    while (folder.startsWith(QLatin1Char('.'))) {
        folder.remove(0, 1);
    }
    folder = folder.trimmed();
    while (folder.toUtf8().size() > maximumFolderNameBytes) {
        folder.chop(folder.size() >= 2 && folder.at(folder.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return folder.isEmpty() ? QStringLiteral("Sound Pack") : folder;
}

// Records the pack's name in its pack.json (made when there is none, other fields kept).
bool writeName(const std::filesystem::path& root, const QString& name) {
    const QString path = QString::fromStdString((root / "pack.json").string());
    QJsonObject pack;
    std::string contents;
    FolderTree::Result read;
    if (FolderTree::readBelow(root, "pack.json", SoundPackManifest::maximumJsonBytes, contents,
                              read)) {
        pack = QJsonDocument::fromJson(QByteArray::fromStdString(contents)).object();
    }
    pack.insert(QStringLiteral("name"), name);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(pack).toJson()) > 0 && file.flush();
}

struct WorkFolder {
    std::filesystem::path path;
    ~WorkFolder() {
        if (!path.empty()) {
            FolderTree::removeQuietly(path);
        }
    }
};

} // namespace

Result import(const std::filesystem::path& source, const std::filesystem::path& packsFolder,
              const QStringList& takenNames) {
    const QString shownSource = QString::fromStdString(source.filename().string());
    Result result;
    const auto fail = [&](const QString& reason) {
        result.error = text("Could not add “%1”. %2").arg(shownSource, reason);
        return result;
    };

    std::error_code error;
    std::filesystem::create_directories(packsFolder, error);
    WorkFolder work{FolderTree::makeTemporaryFolder(packsFolder, workFolderPrefix)};
    if (work.path.empty()) {
        return fail(text("The packs folder cannot be written to."));
    }
    const std::filesystem::path unpacked = work.path / "pack";
    const FolderTree::Limits limits{maximumEntries, maximumUnpackedBytes, maximumDepth};

    const bool isFolder = std::filesystem::is_directory(source, error);
    if (isFolder) {
        if (const auto copied = FolderTree::copy(source, unpacked, limits); !copied) {
            return fail(copyError(copied, false));
        }
    } else {
        std::filesystem::create_directory(unpacked, error);
        const auto extracted = ArchiveExtractor::extract(source, unpacked, limits);
        if (extracted.damaged) {
            return fail(extracted.entry.empty()
                            ? text("It is not a .zip or .tar.gz archive that can be read (%1).")
                                  .arg(quoted(extracted.detail))
                            : text("“%1” in the archive cannot be read (%2).")
                                  .arg(quoted(extracted.entry), quoted(extracted.detail)));
        }
        if (!extracted) {
            return fail(copyError({extracted.failure, extracted.entry}, true));
        }
    }

    const std::filesystem::path root = SoundPackManifest::findRoot(unpacked);
    QString reason;
    const auto loaded = SoundPackDecoder::load(root, reason);
    if (!loaded) {
        return fail(reason);
    }

    const QString givenName =
        loaded->manifest.name.isEmpty()
            ? SoundPackManifest::cleanName(
                  root == unpacked ? (isFolder ? QString::fromStdString(source.filename().string())
                                               : sourceName(source))
                                   : QString::fromStdString(root.filename().string()))
            : loaded->manifest.name;
    const QString name =
        uniqueName(givenName.isEmpty() ? QStringLiteral("Sound Pack") : givenName, takenNames);
    // The list shows pack.json's name first: a pack renamed here, or named after its file,
    // keeps that name.
    if (name != loaded->manifest.name && !writeName(root, name)) {
        return fail(text("The packs folder cannot be written to."));
    }

    const QString folder = folderNameFor(name);
    for (int number = 1;; ++number) {
        const QString candidate =
            number == 1 ? folder : QStringLiteral("%1 (%2)").arg(folder).arg(number);
        if (FolderTree::moveIntoPlace(root, packsFolder / candidate.toStdString())) {
            result.added = true;
            result.id = candidate;
            result.name = name;
            return result;
        }
        if (errno != EEXIST || number > 1000) {
            return fail(text("The packs folder cannot be written to."));
        }
    }
}

} // namespace SoundPackImporter
