#include "platform/store/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Reads the whole file when it is a regular file of at most `limit` bytes. A FIFO, a device or
// anything larger is not a settings file: opening without blocking and checking the opened file
// itself keeps a FIFO from hanging the start and /dev/zero from filling memory.
enum class ReadOutcome { missing, unreadable, read };
ReadOutcome readBounded(const QString& path, qint64 limit, QByteArray& contents) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::unreadable;
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit) {
        return ReadOutcome::unreadable;
    }
    // Read to the end, up to one byte past the limit: a file that grew meanwhile is refused all
    // the same. The buffer starts at the size the file has now.
    contents.resize(static_cast<qsizetype>(status.st_size + 1));
    qint64 done = 0;
    while (done <= limit) {
        if (done == contents.size()) {
            contents.resize(static_cast<qsizetype>(std::min(limit + 1, 2 * done)));
        }
        const ssize_t got = ::read(descriptor, contents.data() + done,
                                   static_cast<std::size_t>(contents.size() - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ReadOutcome::unreadable;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (done > limit) {
        return ReadOutcome::unreadable;
    }
    contents.truncate(static_cast<qsizetype>(done));
    return ReadOutcome::read;
}

} // namespace

QString SettingsStore::defaultFilePath() {
    const QString configHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("tastolino/settings.json"));
}

SettingsStore::SettingsStore(QString filePath) : filePath_(std::move(filePath)) {
    pendingWrite_.setSingleShot(true);
    QObject::connect(&pendingWrite_, &QTimer::timeout, &pendingWrite_, [this] { save(); });
    load();
}

SettingsStore::~SettingsStore() {
    flush();
}

void SettingsStore::load() {
    QByteArray contents;
    switch (readBounded(filePath_, maximumFileSize, contents)) {
    case ReadOutcome::missing:
        return;
    case ReadOutcome::read: {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            values_ = document.object();
            return;
        }
        break;
    }
    case ReadOutcome::unreadable:
        break;
    }
    unreadableInPlace_ = true;
    moveUnreadableAside();
}

bool SettingsStore::moveUnreadableAside() {
    // Keep what the user had: move it aside under a name that no earlier copy holds.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = filePath_ + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        target = filePath_ + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') +
                 QString::number(n);
    }
    const QByteArray from = QFile::encodeName(filePath_);
    const QByteArray to = QFile::encodeName(target);
    // rename(2) itself: it moves a symbolic link, a FIFO or a device node as the entry it is.
    if (::rename(from.constData(), to.constData()) != 0) {
        struct stat entry {};
        if (errno == ENOENT && ::lstat(from.constData(), &entry) != 0) {
            unreadableInPlace_ = false; // gone meanwhile: nothing left to protect
        }
        return !unreadableInPlace_;
    }
    setAsidePath_ = target;
    unreadableInPlace_ = false;
    return true;
}

void SettingsStore::registerDefaults(const QJsonObject& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        defaults_.insert(it.key(), it.value());
    }
}

QJsonValue SettingsStore::object(const QString& key) const {
    const auto stored = values_.constFind(key);
    if (stored != values_.constEnd()) {
        return *stored;
    }
    return defaults_.value(key);
}

bool SettingsStore::boolValue(const QString& key) const {
    const QJsonValue value = object(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") ||
               text == QLatin1String("1");
    }
    default:
        return false;
    }
}

void SettingsStore::setBool(const QString& key, bool value) {
    set(key, QJsonValue(value));
}
void SettingsStore::setDouble(const QString& key, double value) {
    set(key, QJsonValue(value));
}
void SettingsStore::setString(const QString& key, const QString& value) {
    set(key, QJsonValue(value));
}

void SettingsStore::set(const QString& key, const QJsonValue& value) {
    values_.insert(key, value);
    unsaved_ = true;
    scheduleSave();
}

void SettingsStore::scheduleSave() {
    if (pendingWrite_.isActive()) {
        return; // the pending write takes this change along
    }
    const qint64 elapsed = sinceLastWrite_.isValid() ? sinceLastWrite_.elapsed() : writeInterval;
    if (elapsed >= writeInterval) {
        save();
        return;
    }
    pendingWrite_.start(static_cast<int>(writeInterval - elapsed));
}

bool SettingsStore::flush() {
    pendingWrite_.stop();
    if (unsaved_) {
        save();
    }
    return !unsaved_;
}

bool SettingsStore::save() {
    pendingWrite_.stop();
    sinceLastWrite_.start();
    // A failed write keeps the values in memory; the next write carries them to disk.
    // An unreadable file that could not be moved aside at start is never written over: the write
    // waits until it can be kept.
    if (unreadableInPlace_ && !moveUnreadableAside()) {
        return false;
    }
    const QFileInfo info(filePath_);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    // QSaveFile writes a temporary file and renames it over the old one: a crash or kill at any
    // moment leaves either the old or the new file, never a mix.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        return false;
    }
    unsaved_ = false;
    ++writes_;
    return true;
}
