#include "Sound/SoundPackManifest.h"

#include "platform/files/FolderTree.h"
#include "platform/input/PcScanCodes.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("SoundPack", source);
}

QString fileName(const std::string& name) {
    return QString::fromStdString(name);
}

constexpr const char* configFile = "config.json";
constexpr const char* packFile = "pack.json";
// Archives made on a Mac carry this beside the content.
constexpr const char* macResourceFolder = "__MACOSX";
constexpr int deepestRoot = 3;

// Our kinds of sound file, by the stem of their name, in category order.
constexpr std::array<const char*, keyCategoryCount> stems = {"key", "space", "enter", "backspace",
                                                             "modifier"};

struct OurFile {
    KeyCategory category;
    unsigned number;
    // The sound of that take as its key comes up.
    bool release;
};

// "key_01.wav" is the first normal-key sound, "space_02.flac" the second space sound, and
// "key_01_up.wav" the release of the first normal-key sound.
std::optional<OurFile> ourFile(const std::string& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^(key|space|enter|backspace|modifier)_([0-9]{1,4})(_up)?(\\.[^.]*)?$"));
    const auto match = pattern.match(QString::fromStdString(name));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString stem = match.captured(1);
    for (std::size_t i = 0; i < stems.size(); ++i) {
        if (stem == QLatin1String(stems[i])) {
            return OurFile{static_cast<KeyCategory>(i), match.captured(2).toUInt(),
                           !match.captured(3).isEmpty()};
        }
    }
    return std::nullopt;
}

// Anything but a folder counts by its name: a link or a FIFO named key_01.wav is refused when it
// is opened, with a message that says what it is.
bool isOurs(const FolderTree::Entry& entry) {
    if (entry.type == FolderTree::EntryType::folder) {
        return false;
    }
    const auto file = ourFile(entry.name);
    return file.has_value() && !file->release;
}

bool hasOurFiles(const std::vector<FolderTree::Entry>& entries) {
    return std::any_of(entries.begin(), entries.end(), isOurs);
}

bool holds(const std::vector<FolderTree::Entry>& entries, const char* name) {
    return std::any_of(entries.begin(), entries.end(),
                       [name](const FolderTree::Entry& entry) { return entry.name == name; });
}

std::optional<QJsonObject> parseObject(const QByteArray& json, const char* name, QString& error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = text("“%1” is not valid JSON: %2 at character %3.")
                    .arg(fileName(name), parseError.errorString())
                    .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = text("“%1” does not hold a JSON object.").arg(fileName(name));
        return std::nullopt;
    }
    return document.object();
}

// A JSON file of the pack, read without following links, within the size limit.
std::optional<QJsonObject> readObject(const std::filesystem::path& folder, const char* name,
                                      QString& error) {
    std::string contents;
    FolderTree::Result result;
    if (!FolderTree::readBelow(folder, name, SoundPackManifest::maximumJsonBytes, contents,
                               result)) {
        switch (result.failure) {
        case FolderTree::Failure::link:
            error = text("“%1” is a link; a pack holds its files themselves.").arg(fileName(name));
            break;
        case FolderTree::Failure::tooLarge:
            error = text("“%1” is larger than 1 MB.").arg(fileName(name));
            break;
        case FolderTree::Failure::notRegularFile:
            error = text("“%1” is not a regular file.").arg(fileName(name));
            break;
        default:
            error = text("“%1” cannot be read.").arg(fileName(name));
            break;
        }
        return std::nullopt;
    }
    return parseObject(QByteArray(contents.data(), static_cast<qsizetype>(contents.size())), name,
                       error);
}

// A name with a numbered range in it, "press/GENERIC_R{0-4}.mp3".
const QRegularExpression& rangePattern() {
    static const QRegularExpression pattern(QStringLiteral("\\{([0-9]{1,9})-([0-9]{1,9})\\}"));
    return pattern;
}

bool isTemplate(const QJsonValue& value) {
    return value.isString() && rangePattern().match(value.toString()).hasMatch();
}

// The files a name stands for, in turn: a template's range of them ("R{0-4}" is R0 to R4;
// "R{00-04}" keeps the leading zeros), or the one file named. `entry` names the entry in messages.
std::optional<std::vector<std::string>> expandTemplate(const QString& written, const QString& entry,
                                                       QString& error) {
    const auto match = rangePattern().match(written);
    if (!match.hasMatch()) {
        return std::vector<std::string>{written.toStdString()};
    }
    const qint64 first = match.captured(1).toLongLong();
    const qint64 last = match.captured(2).toLongLong();
    if (first > last) {
        error = text("“%1”: %2 counts down (“%3”); write its range from the lower number to the "
                     "higher.")
                    .arg(fileName(configFile), entry, written);
        return std::nullopt;
    }
    if (last - first + 1 > SoundPackManifest::maximumTemplateFiles) {
        error = text("“%1”: %2 names %3 files (“%4”); a range may name at most %5.")
                    .arg(fileName(configFile), entry)
                    .arg(last - first + 1)
                    .arg(written)
                    .arg(SoundPackManifest::maximumTemplateFiles);
        return std::nullopt;
    }
    const int width = match.captured(1).startsWith(QLatin1Char('0')) ? match.capturedLength(1) : 0;
    std::vector<std::string> files;
    for (qint64 number = first; number <= last; ++number) {
        QString name = written;
        name.replace(match.capturedStart(), match.capturedLength(),
                     QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')));
        files.push_back(name.toStdString());
    }
    return files;
}

QString nameIn(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("name"));
    return value.isString() ? SoundPackManifest::cleanName(value.toString()) : QString();
}

} // namespace

QString SoundPackManifest::cleanName(const QString& name) {
    QString clean;
    clean.reserve(name.size());
    for (const QChar character : name) {
        // Control and format characters (line breaks, direction overrides) have no place in a
        // list row.
        const auto category = character.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            continue;
        }
        clean.append(character);
    }
    clean = clean.simplified();
    if (clean.size() > maximumNameLength) {
        qsizetype cut = maximumNameLength;
        if (clean.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        clean = clean.left(cut).trimmed();
    }
    return clean;
}

std::optional<SoundPackManifest> SoundPackManifest::parseConfig(const QByteArray& json,
                                                                QString& error) {
    const auto config = parseObject(json, configFile, error);
    return config ? fromConfig(*config, error) : std::nullopt;
}

std::optional<SoundPackManifest> SoundPackManifest::fromConfig(const QJsonObject& config,
                                                               QString& error) {
    SoundPackManifest manifest;
    manifest.name = nameIn(config);
    const QJsonValue defines = config.value(QStringLiteral("defines"));
    if (!defines.isObject()) {
        error = text("“%1” has no \"defines\" object.").arg(fileName(configFile));
        return std::nullopt;
    }
    const QJsonValue type = config.value(QStringLiteral("key_define_type"));
    const QJsonValue sound = config.value(QStringLiteral("sound"));
    const QJsonValue soundUp = config.value(QStringLiteral("soundup"));
    const QJsonValue version = config.value(QStringLiteral("version"));
    manifest.secondVersion = (version.isDouble() && version.toDouble() >= 2.0) ||
                             soundUp.isString() || isTemplate(sound);
    if (type.isString() && type.toString() == QLatin1String("single")) {
        manifest.layout = Layout::single;
    } else if (type.isString() && type.toString() == QLatin1String("multi")) {
        manifest.layout = Layout::multi;
    } else if (type.isUndefined() || type.isNull()) {
        // Older packs leave it out: one file named means one file sliced.
        manifest.layout = sound.isString() && !isTemplate(sound) ? Layout::single : Layout::multi;
    } else {
        error = text("“%1”: \"key_define_type\" must be \"single\" or \"multi\".")
                    .arg(fileName(configFile));
        return std::nullopt;
    }
    if (manifest.layout == Layout::single) {
        if (!sound.isString() || sound.toString().isEmpty()) {
            error = text("“%1” names no \"sound\" file to cut the keys' sounds from.")
                        .arg(fileName(configFile));
            return std::nullopt;
        }
        if (isTemplate(sound)) {
            error = text("“%1”: \"sound\" names a range of files (“%2”); a pack of one file cuts "
                         "every key's sound from that one file.")
                        .arg(fileName(configFile), sound.toString());
            return std::nullopt;
        }
        manifest.soundFile = sound.toString().toStdString();
    }

    const QJsonObject table = defines.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        QString key = it.key();
        const bool release = key.endsWith(QLatin1String("-up"));
        if (release) {
            key.chop(3);
        }
        bool number = false;
        const uint scanCode = key.toUInt(&number);
        if (!number) {
            continue; // not a key code: ignored like any unknown field
        }
        Define define;
        define.scanCode = scanCode;
        define.keyCode = PcScanCodes::toVirtualKeyCode(scanCode);
        define.release = release;
        manifest.secondVersion = manifest.secondVersion || release;
        const QString entry =
            release ? QString::number(scanCode) + QLatin1String("-up") : QString::number(scanCode);
        const QJsonValue value = it.value();
        if (value.isNull()) {
            define.silent = true;
        } else if (manifest.layout == Layout::single) {
            const QJsonArray slice = value.toArray();
            if (!value.isArray() || slice.size() < 2 || !slice.at(0).isDouble() ||
                !slice.at(1).isDouble()) {
                error = text("“%1”: the entry of key %2 must be [start_ms, duration_ms].")
                            .arg(fileName(configFile), entry);
                return std::nullopt;
            }
            define.startMs = slice.at(0).toDouble();
            define.durationMs = slice.at(1).toDouble();
            if (!(define.startMs >= 0.0) || !(define.durationMs > 0.0)) {
                error = text("“%1”: the entry of key %2 needs a start of 0 or more and a length "
                             "above 0.")
                            .arg(fileName(configFile), entry);
                return std::nullopt;
            }
        } else {
            if (!value.isString() || value.toString().isEmpty()) {
                error = text("“%1”: the entry of key %2 must be a file name or null.")
                            .arg(fileName(configFile), entry);
                return std::nullopt;
            }
            define.file = value.toString().toStdString();
            manifest.secondVersion = manifest.secondVersion || isTemplate(value);
            auto files =
                expandTemplate(value.toString(), text("the entry of key %1").arg(entry), error);
            if (!files) {
                return std::nullopt;
            }
            define.files = std::move(*files);
        }
        manifest.defines.push_back(std::move(define));
    }
    // What the second version added: shared sounds that may name ranges of files.
    if (manifest.secondVersion && manifest.layout == Layout::multi && sound.isString() &&
        !sound.toString().isEmpty()) {
        auto files = expandTemplate(sound.toString(), QStringLiteral("\"sound\""), error);
        if (!files) {
            return std::nullopt;
        }
        manifest.soundFiles = std::move(*files);
        manifest.soundEntry = sound.toString().toStdString();
    }
    if (soundUp.isString() && !soundUp.toString().isEmpty()) {
        auto files = expandTemplate(soundUp.toString(), QStringLiteral("\"soundup\""), error);
        if (!files) {
            return std::nullopt;
        }
        manifest.releaseFiles = std::move(*files);
        manifest.releaseEntry = soundUp.toString().toStdString();
    }
    const bool anySound =
        !manifest.soundFiles.empty() ||
        std::any_of(manifest.defines.begin(), manifest.defines.end(),
                    [](const Define& define) { return !define.silent && !define.release; });
    if (!anySound) {
        error = text("“%1” gives no key a sound.").arg(fileName(configFile));
        return std::nullopt;
    }
    std::sort(manifest.defines.begin(), manifest.defines.end(),
              [](const Define& a, const Define& b) {
                  return a.scanCode != b.scanCode ? a.scanCode < b.scanCode : !a.release;
              });
    return manifest;
}

std::optional<SoundPackManifest> SoundPackManifest::read(const std::filesystem::path& folder,
                                                         QString& error) {
    const std::vector<FolderTree::Entry> entries = FolderTree::list(folder);
    std::optional<SoundPackManifest> manifest;
    if (holds(entries, configFile)) {
        const auto config = readObject(folder, configFile, error);
        if (!config) {
            return std::nullopt;
        }
        manifest = fromConfig(*config, error);
        if (!manifest) {
            return std::nullopt;
        }
    } else if (hasOurFiles(entries)) {
        manifest.emplace();
        manifest->layout = Layout::ours;
        std::map<std::pair<int, unsigned>, std::string> files;
        std::map<std::pair<int, unsigned>, std::string> releases;
        for (const auto& entry : entries) {
            if (entry.type == FolderTree::EntryType::folder) {
                continue;
            }
            if (const auto file = ourFile(entry.name)) {
                // Two files of one name in two formats: the first by name plays.
                (file->release ? releases : files)
                    .emplace(std::make_pair(static_cast<int>(file->category), file->number),
                             entry.name);
            }
        }
        for (const auto& [key, name] : files) {
            const auto category = static_cast<std::size_t>(key.first);
            manifest->categoryFiles[category].push_back(name);
            // A release without its press has nothing to follow.
            const auto release = releases.find(key);
            manifest->categoryReleaseFiles[category].push_back(
                release != releases.end() ? release->second : std::string());
        }
    } else {
        error = text("There is no config.json and no sound file named key_01, space_01, "
                     "enter_01, backspace_01 or modifier_01.");
        return std::nullopt;
    }

    // pack.json names the pack in either layout; a broken one is refused, not skipped.
    if (holds(entries, packFile)) {
        const auto pack = readObject(folder, packFile, error);
        if (!pack) {
            return std::nullopt;
        }
        if (const QString name = nameIn(*pack); !name.isEmpty()) {
            manifest->name = name;
        }
    }
    return manifest;
}

QString SoundPackManifest::readName(const std::filesystem::path& folder) {
    for (const char* file : {packFile, configFile}) {
        QString ignored;
        if (const auto object = readObject(folder, file, ignored)) {
            if (const QString name = nameIn(*object); !name.isEmpty()) {
                return name;
            }
        }
    }
    return {};
}

bool SoundPackManifest::looksLikePack(const std::filesystem::path& folder) {
    const auto entries = FolderTree::list(folder);
    return holds(entries, configFile) || hasOurFiles(entries);
}

std::filesystem::path SoundPackManifest::findRoot(const std::filesystem::path& folder) {
    std::filesystem::path at = folder;
    for (int depth = 0; depth < deepestRoot; ++depth) {
        const auto entries = FolderTree::list(at);
        if (holds(entries, configFile) || hasOurFiles(entries)) {
            return at;
        }
        const FolderTree::Entry* only = nullptr;
        int count = 0;
        for (const auto& entry : entries) {
            if (entry.name.starts_with('.') || entry.name == macResourceFolder) {
                continue;
            }
            ++count;
            only = &entry;
        }
        if (count != 1 || only->type != FolderTree::EntryType::folder) {
            return at;
        }
        at /= only->name;
    }
    return at;
}
