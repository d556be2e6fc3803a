#include "platform/store/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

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
    QFile file(filePath_);
    if (!file.exists()) {
        return;
    }
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        readable = error.error == QJsonParseError::NoError && document.isObject();
        if (readable) {
            values_ = document.object();
            return;
        }
    }
    // Keep what the user had: move it aside under a name that no earlier copy holds.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = filePath_ + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = filePath_ + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') +
                 QString::number(n);
    }
    if (QFile::rename(filePath_, target)) {
        setAsidePath_ = target;
    }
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
