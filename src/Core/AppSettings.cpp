#include "Core/AppSettings.h"

#include "Core/NotificationCenter.h"
#include "Core/SharedInstance.h"
#include "platform/store/SettingsStore.h"

#include <QJsonObject>
#include <QTimer>

#include <cmath>

const QString AppSettings::isEnabledKey = QStringLiteral("zumvex.isEnabled");
const QString AppSettings::selectedProfileKey = QStringLiteral("zumvex.selectedProfile");
const QString AppSettings::selectedSoundPackKey = QStringLiteral("zumvex.selectedSoundPack");
const QString AppSettings::launchAtLoginKey = QStringLiteral("zumvex.launchAtLogin");
const QString AppSettings::outputVolumeKey = QStringLiteral("zumvex.outputVolume");
const QString AppSettings::enableSpatialAudioKey = QStringLiteral("zumvex.enableSpatialAudio");
const QString AppSettings::enableSoundKey = QStringLiteral("zumvex.enableSound");
const QString AppSettings::enableVisualizerKey = QStringLiteral("zumvex.enableVisualizer");
const QString AppSettings::visualizerPositionKey = QStringLiteral("zumvex.visualizerPosition");
const QString AppSettings::visualizerThemeKey = QStringLiteral("zumvex.visualizerTheme");
const QString AppSettings::hasCompletedPermissionOnboardingKey =
    QStringLiteral("zumvex.hasCompletedPermissionOnboarding");
const QString AppSettings::visualizerRequiresExplicitOptInKey =
    QStringLiteral("zumvex.visualizerRequiresExplicitOptIn");
const QString AppSettings::menuBarPositionKey = QStringLiteral("zumvex.menuBarPosition");
const QString AppSettings::outputDeviceKey = QStringLiteral("zumvex.outputDevice");
const QString AppSettings::outputDeviceDescriptionKey =
    QStringLiteral("zumvex.outputDeviceDescription");

namespace {

std::string_view utf8View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString identifier(std::string_view rawValue) {
    return QString::fromUtf8(rawValue.data(), static_cast<qsizetype>(rawValue.size()));
}

double clampedVolume(double value) {
    if (std::isnan(value) || value <= 0.0) {
        return 0.0;
    }
    return value > 1.0 ? 1.0 : value;
}

} // namespace

AppSettings& AppSettings::shared() {
    return SharedInstance<AppSettings>::get();
}

AppSettings::AppSettings(SettingsStore& store, QObject* parent) : QObject(parent), store_(store) {
    store_.setSaveProblemHandler([this](const QString&) { emit saveProblemChanged(); });
    load();
}

AppSettings::~AppSettings() {
    store_.setSaveProblemHandler({});
}

QString AppSettings::saveProblem() const {
    return store_.saveProblem();
}

bool AppSettings::storedBool(const QString& key, bool fallback) const {
    const QJsonValue value = store_.object(key);
    return value.isBool() ? value.toBool() : fallback;
}

std::optional<QString> AppSettings::storedString(const QString& key) const {
    const QJsonValue value = store_.object(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

void AppSettings::load() {
    requestedSettingsTab_.reset();
    store_.registerDefaults({
        {isEnabledKey, true},
        {enableSoundKey, true},
        {enableVisualizerKey, false},
        {launchAtLoginKey, false},
        {outputVolumeKey, 1.0},
        {enableSpatialAudioKey, true},
        {hasCompletedPermissionOnboardingKey, false},
    });

    isEnabled_ = storedBool(isEnabledKey, true);

    const QString profile = storedString(selectedProfileKey).value_or(QStringLiteral("default"));
    selectedProfile_ =
        SoundProfileID::fromRawValue(utf8View(profile.toUtf8())).value_or(SoundProfileID::default_);

    selectedSoundPack_ = storedString(selectedSoundPackKey).value_or(QString());

    launchAtLogin_ = storedBool(launchAtLoginKey, false);

    const QJsonValue volume = store_.object(outputVolumeKey);
    outputVolume_ = clampedVolume(volume.isDouble() ? volume.toDouble() : 1.0);

    enableSpatialAudio_ = storedBool(enableSpatialAudioKey, true);
    enableSound_ = storedBool(enableSoundKey, true);

    // The visualizer became opt-in: switch it off once, whatever an older version stored.
    if (!store_.boolValue(visualizerRequiresExplicitOptInKey)) {
        store_.setBool(enableVisualizerKey, false);
        store_.setBool(visualizerRequiresExplicitOptInKey, true);
    }
    enableVisualizer_ = store_.boolValue(enableVisualizerKey);

    if (const auto position = storedString(visualizerPositionKey)) {
        visualizerPosition_ = VisualizerPosition::fromRawValue(utf8View(position->toUtf8()))
                                  .value_or(VisualizerPosition::bottomCenter);
    } else if (const auto legacy = storedString(menuBarPositionKey)) {
        visualizerPosition_ = VisualizerPosition::migrated(utf8View(legacy->toUtf8()));
    } else {
        visualizerPosition_ = VisualizerPosition::bottomCenter;
    }

    const QString theme = storedString(visualizerThemeKey).value_or(QStringLiteral("arctic"));
    visualizerTheme_ =
        VisualizerTheme::fromRawValue(utf8View(theme.toUtf8())).value_or(VisualizerTheme::arctic);

    hasCompletedPermissionOnboarding_ = store_.boolValue(hasCompletedPermissionOnboardingKey);

    outputDevice_.reset();
    if (const auto name = storedString(outputDeviceKey); name && !name->isEmpty()) {
        const QString description = storedString(outputDeviceDescriptionKey).value_or(QString());
        outputDevice_ = AudioOutputDevice{*name, description.isEmpty() ? *name : description};
    }
}

template <typename T>
void AppSettings::assign(T& field, T value, void (AppSettings::*willChange)(T)) {
    emit objectWillChange();
    emit(this->*willChange)(value);
    field = value;
}

void AppSettings::setIsEnabled(bool value) {
    assign(isEnabled_, value, &AppSettings::isEnabledWillChange);
    store_.setBool(isEnabledKey, value);
    emit changed(Setting::isEnabled);
}

void AppSettings::setSelectedProfile(SoundProfileID value) {
    if (!selectedSoundPack_.isEmpty()) {
        selectedSoundPack_.clear();
        store_.setString(selectedSoundPackKey, QString());
    }
    assign(selectedProfile_, value, &AppSettings::selectedProfileWillChange);
    store_.setString(selectedProfileKey, identifier(value.rawValue()));
    emit changed(Setting::selectedProfile);
}

void AppSettings::setSelectedSoundPack(const QString& value) {
    assign(selectedSoundPack_, value, &AppSettings::selectedSoundPackWillChange);
    store_.setString(selectedSoundPackKey, value);
    emit changed(Setting::selectedSoundPack);
}

void AppSettings::setLaunchAtLogin(bool value) {
    assign(launchAtLogin_, value, &AppSettings::launchAtLoginWillChange);
    store_.setBool(launchAtLoginKey, value);
    emit changed(Setting::launchAtLogin);
}

void AppSettings::setOutputVolume(double value) {
    assign(outputVolume_, value, &AppSettings::outputVolumeWillChange);
    const double clamped = clampedVolume(value);
    if (clamped != value) { // also true for NaN
        setOutputVolume(clamped);
        return;
    }
    store_.setDouble(outputVolumeKey, value);
    emit changed(Setting::outputVolume);
}

void AppSettings::setEnableSpatialAudio(bool value) {
    assign(enableSpatialAudio_, value, &AppSettings::enableSpatialAudioWillChange);
    store_.setBool(enableSpatialAudioKey, value);
    emit changed(Setting::enableSpatialAudio);
}

void AppSettings::setEnableSound(bool value) {
    assign(enableSound_, value, &AppSettings::enableSoundWillChange);
    store_.setBool(enableSoundKey, value);
    emit changed(Setting::enableSound);
}

void AppSettings::setEnableVisualizer(bool value) {
    assign(enableVisualizer_, value, &AppSettings::enableVisualizerWillChange);
    store_.setBool(enableVisualizerKey, value);
    emit changed(Setting::enableVisualizer);
}

void AppSettings::setVisualizerPosition(VisualizerPosition value) {
    assign(visualizerPosition_, value, &AppSettings::visualizerPositionWillChange);
    store_.setString(visualizerPositionKey, identifier(value.rawValue()));
    emit changed(Setting::visualizerPosition);
}

void AppSettings::setVisualizerTheme(VisualizerTheme value) {
    assign(visualizerTheme_, value, &AppSettings::visualizerThemeWillChange);
    store_.setString(visualizerThemeKey, identifier(value.rawValue()));
    emit changed(Setting::visualizerTheme);
}

void AppSettings::setHasCompletedPermissionOnboarding(bool value) {
    assign(hasCompletedPermissionOnboarding_, value,
           &AppSettings::hasCompletedPermissionOnboardingWillChange);
    store_.setBool(hasCompletedPermissionOnboardingKey, value);
    emit changed(Setting::hasCompletedPermissionOnboarding);
}

void AppSettings::setRequestedSettingsTab(std::optional<SettingsTab> value) {
    assign(requestedSettingsTab_, value, &AppSettings::requestedSettingsTabWillChange);
    emit changed(Setting::requestedSettingsTab);
}

void AppSettings::setOutputDevice(std::optional<AudioOutputDevice> value) {
    if (value && value->name.isEmpty()) {
        value.reset();
    }
    assign(outputDevice_, value, &AppSettings::outputDeviceWillChange);
    store_.setString(outputDeviceKey, value ? value->name : QString());
    store_.setString(outputDeviceDescriptionKey, value ? value->description : QString());
    emit changed(Setting::outputDevice);
}

void AppSettings::cycleToNextProfile(const QStringList& packs) {
    const auto& all = SoundProfileID::allCases();
    if (const qsizetype pack = packs.indexOf(selectedSoundPack_);
        !selectedSoundPack_.isEmpty() && pack >= 0) {
        if (pack + 1 < packs.size()) {
            setSelectedSoundPack(packs[pack + 1]);
        } else {
            setSelectedProfile(all.front());
        }
        return;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == selectedProfile_) {
            if (i + 1 == all.size() && !packs.isEmpty()) {
                setSelectedSoundPack(packs.front());
            } else {
                setSelectedProfile(all[(i + 1) % all.size()]);
            }
            return;
        }
    }
    setSelectedProfile(SoundProfileID::default_);
}

void AppSettings::openSettings(std::optional<SettingsTab> tab) {
    QMetaObject::invokeMethod(
        this,
        [this, tab] {
            setRequestedSettingsTab(tab);
            QTimer::singleShot(openSettingsDelayMs, this, [this] {
                if (openRequester_) {
                    openRequester_();
                } else if (SharedInstance<NotificationCenter>::exists()) {
                    NotificationCenter::shared().post(NotificationCenter::openSettingsRequest);
                }
            });
        },
        Qt::QueuedConnection);
}
