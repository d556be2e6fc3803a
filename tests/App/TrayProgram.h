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
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

// Last: Xlib's macros would reach into the headers above.
#include "support/X11Windows.h"

// The real program in a temporary home on the test's display, its sound written by OpenAL
// Soft's wave driver into a file, its settings read from the store on disk; and the display's
// windows, to find the tray icon, its menu and the settings window from outside.
class TrayProgram : public testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(home.path().string());
        QDir().mkpath(root + "/.config");
        QDir().mkpath(root + "/run");
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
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
        environment.insert("XDG_RUNTIME_DIR", root + "/run");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("ALSOFT_CONF");
        environment.remove("TASTOLINO_TRAY_WAIT_MS");
        environment.insert("PULSE_SERVER", "unix:" + root + "/run/no-server");
        settingsPath = root + "/.config/tastolino/settings.json";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "runs under Xvfb";
    }

    void TearDown() override {
        for (QProcess* process : {&program, &second, &helper}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    // Without a session bus of its own the program must not find the machine's.
    void withoutSessionBus() {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/run/no-bus");
    }

    void start(QProcess& process) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(TASTOLINO_PROGRAM, {});
        ASSERT_TRUE(process.waitForStarted());
    }

    static void pause(int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 4000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < milliseconds) {
            pause(50);
        }
        return condition();
    }

    static void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
    }

    QJsonObject storedSettings() const {
        QFile file(settingsPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Seconds of sound written so far.
    double outputSeconds() const {
        return static_cast<double>(QFileInfo(wavePath).size()) / (48000.0 * 4);
    }

    // The loudest 5 ms of the output after `fromSecond`, in dBFS (−120 for silence or nothing).
    double loudestSince(double fromSecond) const {
        QFile file(wavePath);
        if (!file.open(QIODevice::ReadOnly)) {
            return -120;
        }
        const QByteArray bytes = file.readAll();
        const int data = bytes.indexOf("data");
        if (data < 0) {
            return -120;
        }
        const char* samples = bytes.constData() + data + 8;
        const std::size_t frames = static_cast<std::size_t>(bytes.size() - data - 8) / 4;
        constexpr std::size_t window = 240;
        double loudest = -120;
        for (auto start = static_cast<std::size_t>(std::max(0.0, fromSecond) * 48000);
             start + window <= frames; start += window) {
            double energy = 0;
            for (std::size_t i = 0; i < window; ++i) {
                std::int16_t left = 0;
                std::int16_t right = 0;
                std::memcpy(&left, samples + (start + i) * 4, 2);
                std::memcpy(&right, samples + (start + i) * 4 + 2, 2);
                energy += (double(left) * left + double(right) * right) / 2.0;
            }
            loudest =
                std::max(loudest, 10 * std::log10(energy / window / (32768.0 * 32768.0) + 1e-12));
        }
        return loudest;
    }

    std::vector<X11Windows::Window> windows() const { return X11Windows::all(display); }

    static bool isOurs(const X11Windows::Window& w) {
        return w.resClass.compare("tastolino", Qt::CaseInsensitive) == 0 ||
               w.resName.compare("tastolino", Qt::CaseInsensitive) == 0;
    }

    // A shown top-level window of the program with this title.
    std::optional<X11Windows::Window> shownWindowTitled(const QString& title) const {
        for (const X11Windows::Window& w : windows()) {
            if (w.topLevel && w.viewable && w.name == title) {
                return w;
            }
        }
        return std::nullopt;
    }

    // The program's shown pop-up windows (menus).
    int shownPopups() const {
        int count = 0;
        for (const X11Windows::Window& w : windows()) {
            count += w.topLevel && w.viewable && w.overrideRedirect && isOurs(w) ? 1 : 0;
        }
        return count;
    }

    TemporaryDirectory home;
    QString root;
    QProcessEnvironment environment;
    QString wavePath;
    QString settingsPath;
    Display* display = nullptr;
    QProcess program;
    QProcess second;
    QProcess helper;
};
