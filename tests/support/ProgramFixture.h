#pragma once

#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Header only: TASTOLINO_PROGRAM is the path each end-to-end test program is built with.
//
// The real program, started from outside in a fresh home on the test's display: its settings in
// their own store, its sound written by OpenAL Soft's wave driver into a file (48 kHz, stereo,
// 16 bits), never to a sound server of this machine, and no Wayland.
class ProgramFixture : public testing::Test {
protected:
    void SetUp() override;

    // Starts the program with `session` (by default `environment`), its output on the test's.
    void startProgram(QProcess& process, const QStringList& arguments = {}) {
        startProgram(process, environment, arguments);
    }
    static void startProgram(QProcess& process, const QProcessEnvironment& session,
                             const QStringList& arguments = {}) {
        process.setProcessEnvironment(session);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(TASTOLINO_PROGRAM, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The store's content on disk; empty while there is none.
    QJsonObject storedSettings() const;
    // A store in which the first-run window has been answered, as on every start but the first.
    void completeOnboarding() const;

    // Seconds of sound written so far.
    double outputSeconds() const;
    // The level of each 5 ms of the output so far, in dBFS (−120 for silence). The driver keeps
    // writing while the program runs, so the header's sizes are not final: the samples are read
    // up to the end of the file.
    std::vector<double> outputLevels(double fromSecond = 0) const;
    static constexpr double levelWindowSeconds = 0.005;
    static constexpr int sampleRate = 48000;
    static constexpr int bytesPerFrame = 4; // stereo, 16 bits

    // Runs the event loop for `milliseconds`.
    static void pause(int milliseconds);
    // Runs the event loop until `condition` holds or `milliseconds` pass; the condition's answer.
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 4000);

    TemporaryDirectory home;
    QString root;
    QProcessEnvironment environment;
    QString wavePath;
    QString settingsPath;
};

inline void ProgramFixture::SetUp() {
    root = QString::fromStdString(home.path().string());
    QDir().mkpath(root + "/.config");
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    wavePath = root + "/sound.wav";
    QFile conf(root + "/.config/alsoft.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[general]\ndrivers = wave\nchannels = stereo\nfrequency = 48000\n"
               "sample-type = int16\n[wave]\nfile = " +
               wavePath.toUtf8() + "\n");
    conf.close();

    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root);
    environment.insert("XDG_CONFIG_HOME", root + "/.config");
    environment.insert("XDG_DATA_HOME", root + "/.local/share");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("ALSOFT_CONF");
    environment.remove("TASTOLINO_TRAY_WAIT_MS");
    // Without a session bus, one that cannot be reached rather than none: with no address libdbus
    // forks to autolaunch a bus, and under AddressSanitizer that child can hang, holding the
    // program's first event loop (and a quit) with it.
    if (!environment.contains("DBUS_SESSION_BUS_ADDRESS")) {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/run/no-bus");
    }
    // The sound goes to OpenAL's wave driver, not to a sound server this machine may run.
    environment.insert("PULSE_SERVER", "unix:" + root + "/run/no-server");
    settingsPath = root + "/.config/tastolino/settings.json";
}

inline QJsonObject ProgramFixture::storedSettings() const {
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline void ProgramFixture::completeOnboarding() const {
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QJsonDocument(QJsonObject{{"zumvex.hasCompletedPermissionOnboarding", true}}).toJson());
}

inline double ProgramFixture::outputSeconds() const {
    return static_cast<double>(QFileInfo(wavePath).size()) / (sampleRate * bytesPerFrame);
}

inline std::vector<double> ProgramFixture::outputLevels(double fromSecond) const {
    QFile file(wavePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    if (data < 0) {
        return {};
    }
    const char* samples = bytes.constData() + data + 8;
    const auto frames = static_cast<std::size_t>(bytes.size() - data - 8) / bytesPerFrame;
    constexpr auto window = static_cast<std::size_t>(sampleRate * levelWindowSeconds);
    std::vector<double> levels;
    for (auto start = static_cast<std::size_t>(std::max(0.0, fromSecond) * sampleRate);
         start + window <= frames; start += window) {
        double energy = 0;
        for (std::size_t i = 0; i < window; ++i) {
            std::int16_t left = 0;
            std::int16_t right = 0;
            std::memcpy(&left, samples + (start + i) * bytesPerFrame, 2);
            std::memcpy(&right, samples + (start + i) * bytesPerFrame + 2, 2);
            energy += (double(left) * left + double(right) * right) / 2.0;
        }
        levels.push_back(10 * std::log10(energy / window / (32768.0 * 32768.0) + 1e-12));
    }
    return levels;
}

inline void ProgramFixture::pause(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

inline bool ProgramFixture::waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
        pause(50);
    }
    return condition();
}
