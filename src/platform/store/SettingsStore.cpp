#include "platform/store/SettingsStore.h"

#include "platform/files/UserFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    switch (UserFiles::read(filePath_, maximumFileSize, contents)) {
    case UserFiles::ReadOutcome::missing:
        return;
    case UserFiles::ReadOutcome::read: {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            values_ = document.object();
            return;
        }
        break;
    }
    case UserFiles::ReadOutcome::unreadable:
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
        return reportSaveProblem(QCoreApplication::translate(
            "SettingsStore", "An unreadable file is in its place and cannot be moved aside."));
    }
    // Nobody but the user reads or changes what they chose.
    const QFileInfo info(filePath_);
    if (!UserFiles::makeFolders(info.absolutePath(), 0700)) {
        return reportSaveProblem(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // QSaveFile writes a temporary file and renames it over the old one: a crash or kill at any
    // moment leaves either the old or the new file, never a mix. A link is followed to its target,
    // so settings kept elsewhere (dotfiles) stay where they are.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return reportSaveProblem(file.errorString());
    }
    UserFiles::setMode(file, 0600);
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        return reportSaveProblem(file.errorString());
    }
    unsaved_ = false;
    ++writes_;
    reportSaveProblem({});
    return true;
}

bool SettingsStore::reportSaveProblem(const QString& reason) {
    const QString problem =
        reason.isEmpty()
            ? QString()
            : QCoreApplication::translate("SettingsStore", "Changes cannot be saved to %1: %2")
                  .arg(QDir::toNativeSeparators(filePath_), reason);
    if (problem == saveProblem_) {
        return false;
    }
    saveProblem_ = problem;
    // Said once when it starts (and again only when the reason changes), not at every change.
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "Tastolino: %s\n", problem.toLocal8Bit().constData());
    }
    if (saveProblemHandler_) {
        saveProblemHandler_(saveProblem_);
    }
    return false;
}
