#include "support/ProgramFixture.h"
#include "support/PulseServer.h"

#include "Core/AppSettings.h"
#include "platform/store/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Drives the real program under a private Xvfb as a user would: keys typed with xdotool, sound
// written by OpenAL Soft's wave driver into a file, settings read from the store on disk.
class ProgramEndToEnd : public ProgramFixture {
protected:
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

    // Types `count` k's, one every 12 ms, without waiting.
    static void startTyping(QProcess& typist, const QProcessEnvironment& session, int count) {
        typist.setProcessEnvironment(session);
        typist.start("xdotool", {"type", "--delay", "12", QString(count, QLatin1Char('k'))});
    }

    static void type(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0);
    }

    // Types each key as a person does: down, held `holdMs`, up, and `gapMs` before the next.
    static void tap(const QString& keys, int holdMs = 250, int gapMs = 450) {
        for (const QChar key : keys) {
            type({"keydown", QString(key)});
            pause(holdMs);
            type({"keyup", QString(key)});
            pause(gapMs);
        }
    }

    struct Sound {
        // Seconds from the device's start.
        double at;
        // A press; else a release, some 20 dB quieter.
        bool press;
    };
    struct Heard {
        std::vector<Sound> sounds;
        // Where the output fell silent in the middle of a sound: the device ran dry, the program
        // kept from running on a busy machine. What follows is the rest of that sound, not a new
        // one.
        int dropouts = 0;
    };

    // Sounds in the output so far: rises of the 5 ms level above -52 dBFS after at least 40 ms
    // below -60 dBFS, not counting a sound that comes back after a dropout. A press reaches
    // -32 dBFS within 20 ms of its start; a release does not.
    Heard heard() const {
        Heard result;
        int quietWindows = 0;
        bool armed = true;
        const std::vector<double> levels = outputLevels();
        for (std::size_t window = 0; window < levels.size(); ++window) {
            const double level = levels[window];
            // Silence straight after sound: no sound ends that abruptly but by running dry.
            if (window > 0 && level < -90 && levels[window - 1] > -65) {
                ++result.dropouts;
                armed = false;
                quietWindows = 0;
                continue;
            }
            // Armed by 40 ms of quiet; a window that is only part-way up neither counts nor
            // disarms, so a rise that straddles two windows is one sound.
            quietWindows = level < -60 ? quietWindows + 1 : 0;
            armed = armed || quietWindows >= 8;
            if (armed && level > -52) {
                double loudest = level;
                for (std::size_t next = window; next < std::min(levels.size(), window + 4);
                     ++next) {
                    loudest = std::max(loudest, levels[next]);
                }
                result.sounds.push_back(
                    {static_cast<double>(window) * levelWindowSeconds, loudest > -32});
                armed = false;
            }
        }
        return result;
    }
    int soundsSoFar() const { return static_cast<int>(heard().sounds.size()); }
    // Presses and releases so far.
    std::pair<int, int> pressesAndReleases() const {
        const auto sounds = heard().sounds;
        const auto presses = std::count_if(sounds.begin(), sounds.end(),
                                           [](const Sound& sound) { return sound.press; });
        return {static_cast<int>(presses), static_cast<int>(sounds.size()) - presses};
    }

    std::string timeline() const {
        const Heard result = heard();
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a chain of +.
        std::string text = "output of ";
        text += std::to_string(outputSeconds());
        text += " s, presses (P) and releases (R) at";
        for (const Sound& sound : result.sounds) {
            text += sound.press ? " P " : " R ";
            text += std::to_string(sound.at);
        }
        text += "; dropouts: ";
        text += std::to_string(result.dropouts);
        return text;
    }

    QProcess program;
};

TEST_F(ProgramEndToEnd, TypingPausingAndSwitchingProfiles) {
    startProgram(program);
    // The first start writes the store (the visualizer's opt-in) and then brings the services up.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(settingsPath); }));
    pause(1500);
    ASSERT_EQ(soundsSoFar(), 0) << "sound before any key";

    // Two sounds per letter, its press as it goes down and its release as it comes up;
    // modifiers alone make none.
    tap("tasto");
    pause(800);
    EXPECT_EQ(pressesAndReleases(), std::make_pair(5, 5)) << timeline();
    type({"key", "--delay", "600", "shift", "ctrl", "alt"});
    pause(800);
    EXPECT_EQ(pressesAndReleases(), std::make_pair(5, 5)) << timeline();

    // Pause: stored at once, and typing is silent.
    type({"key", "ctrl+alt+super+e"});
    ASSERT_TRUE(
        waitFor([&] { return storedSettings().value("zumvex.isEnabled") == QJsonValue(false); }));
    pause(800);
    const int paused = soundsSoFar();
    tap("abc");
    pause(800);
    EXPECT_EQ(soundsSoFar(), paused) << timeline();

    // Resume, and keys sound again.
    type({"key", "ctrl+alt+super+e"});
    ASSERT_TRUE(
        waitFor([&] { return storedSettings().value("zumvex.isEnabled") == QJsonValue(true); }));
    pause(800);
    const auto resumed = pressesAndReleases();
    tap("ok");
    pause(800);
    EXPECT_EQ(pressesAndReleases(), std::make_pair(resumed.first + 2, resumed.second + 2))
        << timeline();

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

// The output chosen in an earlier run: the program plays there from its first key, over a real
// sound server, and the choice stays stored.
TEST_F(ProgramEndToEnd, TheOutputChosenInAnEarlierRunIsUsedFromTheStart) {
    if (!PulseServer::available()) {
        GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
    }
    PulseServer server;
    ASSERT_TRUE(server.start({"one", "two"})) << server.error().toStdString();
    environment.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    {
        QDir().mkpath(QFileInfo(settingsPath).path());
        SettingsStore store(settingsPath);
        AppSettings settings(store);
        settings.setOutputDevice(AudioOutputDevice{"two", "Second Output"});
    }

    startProgram(program);
    // Its stream is on the chosen output once it has brought its services up.
    const auto streamSinks = [] {
        QProcess pactl;
        pactl.start("pactl", {"list", "sink-inputs"});
        pactl.waitForFinished();
        return QString::fromUtf8(pactl.readAllStandardOutput());
    };
    const auto sinkIndex = [](const QString& name) {
        QProcess pactl;
        pactl.start("pactl", {"list", "short", "sinks"});
        pactl.waitForFinished();
        for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n')) {
            const QStringList fields = line.split('\t');
            if (fields.size() > 1 && fields[1] == name) {
                return fields[0];
            }
        }
        return QString();
    };
    ASSERT_TRUE(
        waitFor([&] { return streamSinks().contains("Sink: " + sinkIndex("two") + "\n"); }, 10000))
        << streamSinks().toStdString();
    pause(1000);

    PulseServer::Recorder one(server, "one", sampleRate);
    PulseServer::Recorder two(server, "two", sampleRate);
    type({"type", "--delay", "300", "kk"});
    pause(600);
    const auto peak = [](const std::vector<float>& samples) {
        float level = 0;
        for (const float sample : samples) {
            level = std::max(level, std::fabs(sample));
        }
        return level;
    };
    EXPECT_GT(peak(two.stop()), 0.02f) << "not heard on the chosen output";
    EXPECT_LT(peak(one.stop()), 0.005f) << "heard on the default output";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(storedSettings().value("zumvex.outputDevice"), QJsonValue("two"));
    EXPECT_EQ(storedSettings().value("zumvex.outputDeviceDescription"),
              QJsonValue("Second Output"));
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

// A TERM that comes while the program is still starting (its lock taken, its services not yet
// built) ends it through its normal termination. The handlers used to be set only once the
// services stood, and a TERM before that ended the program by the signal's default action.
TEST_F(ProgramEndToEnd, ATermEarlyInAStartEndsItNormally) {
    const QString lock = root + "/run/tastolino/instance.lock";
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(lock);
        QProcess starting;
        startProgram(starting);
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(lock) && clock.elapsed() < 10000) {
            QThread::usleep(300);
        }
        ASSERT_TRUE(QFileInfo::exists(lock)) << "the start never took its lock";
        const qint64 pid = starting.processId();
        ASSERT_GT(pid, 0);
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        ASSERT_TRUE(starting.waitForFinished(10000)) << "a TERM during the start was lost";
        EXPECT_EQ(starting.exitStatus(), QProcess::NormalExit) << "ended by the signal";
        EXPECT_EQ(starting.exitCode(), 0);
    }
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
