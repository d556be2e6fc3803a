#include "support/EventLoop.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

// The real program in a private headless sway (support/with-sway), with Qt on Xwayland or on
// Wayland as the test's QT_QPA_PLATFORM says; no tray, so the settings window opens by itself.
// A second launch, started the way a launcher starts it (a key pressed in the focused launcher
// window, for which the launcher gets an activation token from the compositor), brings that window
// to the front where the compositor allows it (focus_on_window_activation focus) and marks it for
// attention where it does not (urgent).
namespace {

const QString probeTitle = QStringLiteral("Tastolino Probe");
const QString settingsTitle = QStringLiteral("Tastolino Settings");

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

void collectNodes(const QJsonObject& node, std::vector<QJsonObject>& into) {
    into.push_back(node);
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            collectNodes(child.toObject(), into);
        }
    }
}

std::optional<QJsonObject> node(const QString& name) {
    std::vector<QJsonObject> nodes;
    collectNodes(QJsonDocument::fromJson(
                     run(QStringLiteral("swaymsg"),
                         {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}))
                     .object(),
                 nodes);
    for (const QJsonObject& n : nodes) {
        if (n.value(QLatin1String("name")).toString() == name) {
            return n;
        }
    }
    return std::nullopt;
}

bool focused(const QString& name) {
    const auto found = node(name);
    return found && found->value(QLatin1String("focused")).toBool();
}

class ActivationOnWayland : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "runs under with-sway";
        // The compositor's socket lives in the session's runtime folder, not the program's.
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                           qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') +
                               qEnvironmentVariable("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           qEnvironmentVariable("QT_QPA_PLATFORM"));
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("wayland")) {
            environment.remove(QStringLiteral("DISPLAY"));
        }
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + root + QStringLiteral("/run/no-bus"));
        environment.insert(QStringLiteral("TASTOLINO_TRAY_WAIT_MS"), QStringLiteral("300"));
        completeOnboarding();

        probe.start(TASTOLINO_WAYLAND_PROBE,
                    {QStringLiteral("window"), root + QStringLiteral("/probe.log"), probeTitle,
                     QStringLiteral("2d6a4f"), QStringLiteral("launcher")});
        ASSERT_TRUE(probe.waitForStarted());
        ASSERT_TRUE(runEventsUntil([] { return focused(probeTitle); }, 10s));
    }

    void TearDown() override {
        for (QProcess* process : {&program, &again, &probe}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // The tokens the probe, as a launcher, got for the keys pressed in it.
    QStringList launchTokens() const {
        QFile log(root + QStringLiteral("/probe.log"));
        QStringList tokens;
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.startsWith("token ")) {
                    tokens.append(QString::fromUtf8(line.mid(6)));
                }
            }
        }
        return tokens;
    }

    // The launcher's part: the user presses Enter in it, it gets a token from the compositor for
    // that key and hands it to the program it starts.
    void launchAgain() {
        const qsizetype before = launchTokens().size();
        // wtype's keyboard is the seat's only one: a moment for the window to take it up first.
        ASSERT_EQ(QProcess::execute(QStringLiteral("wtype"),
                                    {QStringLiteral("-s"), QStringLiteral("300"),
                                     QStringLiteral("-k"), QStringLiteral("Return")}),
                  0);
        ASSERT_TRUE(runEventsUntil([&] { return launchTokens().size() > before; }, 5s))
            << "the launcher got a token";
        const QString token = launchTokens().constLast();
        ASSERT_FALSE(token.isEmpty());
        QProcessEnvironment launched = environment;
        launched.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        again.close();
        startProgram(again, launched);
        ASSERT_TRUE(again.waitForFinished(5000));
        EXPECT_EQ(again.exitCode(), 0);
    }

    void focusProbe() {
        run(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"%1\"] focus").arg(probeTitle)});
        ASSERT_TRUE(runEventsUntil([] { return focused(probeTitle); }, 3s));
    }

    QProcess program;
    QProcess again;
    QProcess probe;
};

TEST_F(ActivationOnWayland, ASecondLaunchBringsTheSettingsWindowToTheFront) {
    startProgram(program);
    ASSERT_TRUE(runEventsUntil([] { return node(settingsTitle).has_value(); }, 10s))
        << "the settings window opens for want of a tray";
    runEventsFor(500ms);
    focusProbe();

    // Where the compositor lets a launch bring a window forward.
    run(QStringLiteral("swaymsg"), {QStringLiteral("focus_on_window_activation focus")});
    launchAgain();
    EXPECT_TRUE(runEventsUntil([] { return focused(settingsTitle); }, 5s))
        << "the settings window comes to the front";

    // Where it only marks the window (sway's default).
    focusProbe();
    run(QStringLiteral("swaymsg"), {QStringLiteral("focus_on_window_activation urgent")});
    launchAgain();
    EXPECT_TRUE(runEventsUntil(
        [] {
            const auto settings = node(settingsTitle);
            return settings && settings->value(QLatin1String("urgent")).toBool();
        },
        5s))
        << "the settings window asks for attention";
    EXPECT_TRUE(focused(probeTitle));
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace
