// The settings file as the program reads it at start: whatever it holds, the store either reads it
// or keeps it aside byte for byte, and every setting comes out valid.
#include "FuzzFile.h"

#include "Core/AppSettings.h"
#include "platform/store/SettingsStore.h"

#include <QFile>
#include <QString>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const auto path = file.write("settings.json", data, size);

    SettingsStore store(QString::fromStdString(path.string()));
    AppSettings settings(store);
    const double volume = settings.outputVolume();
    if (!(volume >= 0.0 && volume <= 1.0)) {
        std::abort();
    }
    (void)settings.isEnabled();
    (void)settings.enableSound();
    (void)settings.enableSpatialAudio();
    (void)settings.enableVisualizer();
    (void)settings.selectedProfile().rawValue();
    (void)settings.visualizerPosition().rawValue();
    (void)settings.visualizerTheme().rawValue();

    if (!store.setAsidePath().isEmpty()) {
        QFile aside(store.setAsidePath());
        if (!aside.open(QIODevice::ReadOnly) ||
            aside.readAll() !=
                QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))) {
            std::abort(); // what the user had is lost
        }
    }
    return 0;
}
