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
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Drives the real program under a private Xvfb as a user would: keys typed with xdotool, sound
// written by OpenAL Soft's wave driver into a file, settings read from the store on disk.
class ProgramEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        const QString root = QString::fromStdString(home.path().string());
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
        // The sound goes to OpenAL's wave driver, not to a sound server this machine may run.
        environment.insert("PULSE_SERVER", "unix:" + root + "/run/no-server");
        settingsPath = root + "/.config/tastolino/settings.json";
    }

    void TearDown() override {
        // Kept beside the test program for a listen or a look after a failure.
        const QString kept = QCoreApplication::applicationDirPath() + "/program-output.wav";
        QFile::remove(kept);
        QFile::copy(wavePath, kept);
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    void startProgram(QProcess& process) { startProgram(process, environment); }
    static void startProgram(QProcess& process, const QProcessEnvironment& session) {
        process.setProcessEnvironment(session);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(TASTOLINO_PROGRAM, {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Types `count` k's, one every 12 ms, without waiting.
    static void startTyping(QProcess& typist, const QProcessEnvironment& session, int count) {
        typist.setProcessEnvironment(session);
        typist.start("xdotool", {"type", "--delay", "12", QString(count, QLatin1Char('k'))});
    }

    static void type(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0);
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

    QJsonObject storedSettings() const {
        QFile file(settingsPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Sounds in the output so far: rises of the 5 ms level above -42 dBFS after at least 40 ms
    // below -54 dBFS. The driver keeps writing while the program runs, so the header's
    // sizes are not final: the samples are read up to the end of the file.
    int soundsSoFar() const { return static_cast<int>(soundStarts().size()); }

    // Where each sound starts, in seconds from the device's start (for failure messages).
    std::vector<double> soundStarts() const {
        QFile file(wavePath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray bytes = file.readAll();
        const int data = bytes.indexOf("data");
        if (data < 0) {
            return {};
        }
        const char* samples = bytes.constData() + data + 8;
        const std::size_t frames = static_cast<std::size_t>(bytes.size() - data - 8) / 4;
        constexpr std::size_t window = 240; // 5 ms at 48 kHz
        std::vector<double> starts;
        int quietWindows = 0;
        bool armed = true;
        for (std::size_t start = 0; start + window <= frames; start += window) {
            double energy = 0;
            for (std::size_t i = 0; i < window; ++i) {
                std::int16_t left = 0;
                std::int16_t right = 0;
                std::memcpy(&left, samples + (start + i) * 4, 2);
                std::memcpy(&right, samples + (start + i) * 4 + 2, 2);
                energy += (double(left) * left + double(right) * right) / 2.0;
            }
            const double level = 10 * std::log10(energy / window / (32768.0 * 32768.0) + 1e-12);
            // Armed by 40 ms of quiet; a window that is only part-way up neither counts nor
            // disarms, so a rise that straddles two windows is one sound.
            quietWindows = level < -54 ? quietWindows + 1 : 0;
            armed = armed || quietWindows >= 8;
            if (armed && level > -42) {
                starts.push_back(static_cast<double>(start) / 48000.0);
                armed = false;
            }
        }
        return starts;
    }

    std::string timeline() const {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a chain of +.
        std::string text = "output of ";
        text += std::to_string(static_cast<double>(QFileInfo(wavePath).size()) / 192000.0);
        text += " s, sounds at";
        for (const double start : soundStarts()) {
            text += ' ';
            text += std::to_string(start);
        }
        return text;
    }

    TemporaryDirectory home;
    QProcessEnvironment environment;
    QString wavePath;
    QString settingsPath;
    QProcess program;
};

TEST_F(ProgramEndToEnd, TypingPausingAndSwitchingProfiles) {
    startProgram(program);
    // The first start writes the store (the visualizer's opt-in) and then brings the services up.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(settingsPath); }));
    pause(1500);
    ASSERT_EQ(soundsSoFar(), 0) << "sound before any key";

    // One sound per letter; modifiers alone make none.
    type({"type", "--delay", "600", "tasto"});
    pause(800);
    EXPECT_EQ(soundsSoFar(), 5) << timeline();
    type({"key", "--delay", "600", "shift", "ctrl", "alt"});
    pause(800);
    EXPECT_EQ(soundsSoFar(), 5) << timeline();

    // Pause: stored at once, and typing is silent.
    type({"key", "ctrl+alt+super+e"});
    ASSERT_TRUE(
        waitFor([&] { return storedSettings().value("zumvex.isEnabled") == QJsonValue(false); }));
    pause(800);
    const int paused = soundsSoFar();
    type({"type", "--delay", "600", "abc"});
    pause(800);
    EXPECT_EQ(soundsSoFar(), paused) << timeline();

    // Resume, and keys sound again.
    type({"key", "ctrl+alt+super+e"});
    ASSERT_TRUE(
        waitFor([&] { return storedSettings().value("zumvex.isEnabled") == QJsonValue(true); }));
    pause(800);
    const int resumed = soundsSoFar();
    type({"type", "--delay", "600", "ok"});
    pause(800);
    EXPECT_EQ(soundsSoFar(), resumed + 2) << timeline();

    // Next profile: stored, and a preview sounds.
    const int beforeSwitch = soundsSoFar();
    type({"key", "ctrl+alt+super+Right"});
    ASSERT_TRUE(waitFor(
        [&] { return storedSettings().value("zumvex.selectedProfile") == QJsonValue("thock"); }));
    pause(800);
    EXPECT_GT(soundsSoFar(), beforeSwitch) << timeline();

    // A second copy asks the first to come forward and ends; the first keeps running.
    QProcess second;
    startProgram(second);
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(program.state(), QProcess::Running);

    // SIGTERM ends it through the normal termination.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A Wayland session without XWayland whose compositor is gone, or no display at all: the program
// says what it needs and ends, instead of crashing in Qt's start-up.
TEST_F(ProgramEndToEnd, WithoutAnyDisplayItSaysSoAndEnds) {
    environment.remove("DISPLAY");
    environment.insert("WAYLAND_DISPLAY", "nowhere-0");
    environment.insert("XDG_SESSION_TYPE", "wayland");
    program.setProcessEnvironment(environment);
    program.start(TASTOLINO_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("needs a graphical session"));
    EXPECT_FALSE(QFile::exists(settingsPath)) << "nothing was started";
}

// Quitting while keys sound: the monitor stops, then the engine closes its device, then the rest,
// whichever way the quit comes. A logout ends the program this way.
TEST_F(ProgramEndToEnd, FiftyQuitsWhileTypingEndCleanly) {
    constexpr int runs = 50;
    const int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};
    int abnormal = 0;
    int heard = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(wavePath);
        QProcess quitting;
        startProgram(quitting);
        QProcess typist;
        startTyping(typist, environment, 400);
        // Quit while sounds play: once the first one is heard, after a varying moment.
        if (waitFor([&] { return soundsSoFar() > 0; }, 5000)) {
            ++heard;
        }
        pause(run % 7 * 15);
        // Never kill(0, …): that is this whole process group, the test runner included.
        const qint64 pid = quitting.processId();
        ASSERT_GT(pid, 0) << "the program ended before it was asked to";
        ::kill(static_cast<pid_t>(pid), quitSignals[run % 3]);
        const bool ended = quitting.waitForFinished(10000);
        typist.kill();
        typist.waitForFinished();
        if (!ended) {
            quitting.kill();
            quitting.waitForFinished();
        }
        if (!ended || quitting.exitStatus() != QProcess::NormalExit || quitting.exitCode() != 0) {
            ++abnormal;
            ADD_FAILURE() << "run " << run << " ended abnormally: "
                          << (ended ? (quitting.exitStatus() == QProcess::CrashExit
                                           ? "crashed"
                                           : "exit code " + std::to_string(quitting.exitCode()))
                                    : std::string("did not end"));
        }
    }
    RecordProperty("abnormal_ends", abnormal);
    RecordProperty("runs_with_sound_at_quit", heard);
    EXPECT_EQ(abnormal, 0);
    EXPECT_GE(heard, runs * 9 / 10) << "most quits came while keys sounded";
}

// The end of a session often takes the display away before any signal comes: the windowing
// libraries then end the process from within. That must not crash either, while keys sound.
TEST_F(ProgramEndToEnd, LosingTheDisplayWhileTypingEndsWithoutACrash) {
    constexpr int runs = 10;
    int crashes = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(wavePath);
        QProcess display;
        display.start("Xvfb",
                      {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
        ASSERT_TRUE(display.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return display.canReadLine(); }, 10000)) << "no Xvfb";
        const QString name = ":" + QString::fromUtf8(display.readLine()).trimmed();
        QProcessEnvironment session = environment;
        session.insert("DISPLAY", name);

        QProcess ending;
        startProgram(ending, session);
        QProcess typist;
        startTyping(typist, session, 300);
        EXPECT_TRUE(waitFor([&] { return soundsSoFar() > 0; }, 5000)) << "keys sound";
        pause(run % 5 * 20);
        display.terminate();
        display.waitForFinished();
        const bool ended = ending.waitForFinished(10000);
        typist.kill();
        typist.waitForFinished();
        if (!ended) {
            ending.kill();
            ending.waitForFinished();
        }
        EXPECT_TRUE(ended) << "it hung";
        if (ending.exitStatus() == QProcess::CrashExit) {
            ++crashes;
        }
    }
    RecordProperty("crashes", crashes);
    EXPECT_EQ(crashes, 0);
}

} // namespace
