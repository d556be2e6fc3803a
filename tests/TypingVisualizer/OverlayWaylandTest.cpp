#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/screens/QtScreenEnvironment.h"
#include "support/EventLoop.h"
#include "support/TemporaryDirectory.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;

// Runs inside a private headless sway with Xwayland (support/with-sway): one 1440 × 900 output,
// no bar. A plain Wayland window of the tests' own fills the output, holds the keyboard and logs
// the keys and clicks that reach it; keys are typed by wtype (a virtual keyboard), clicks come
// from a virtual pointer, pictures from grim. The overlay is the real one (controller, panel and
// drawing), with Qt on Wayland or on Xwayland as the test's QT_QPA_PLATFORM says.
// TASTOLINO_NO_LAYER_SHELL stands in for a compositor without a layer shell (GNOME): the panel is
// then the Xwayland window.
namespace {

const QString probeTitle = QStringLiteral("Tastolino Probe");

QByteArray run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

bool differs(QRgb a, QRgb b, int by) {
    return std::abs(qRed(a) - qRed(b)) > by || std::abs(qGreen(a) - qGreen(b)) > by ||
           std::abs(qBlue(a) - qBlue(b)) > by;
}

// The rectangle of the pixels that differ clearly from the background colour.
QRect drawnRect(const QImage& image, QRgb background) {
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (differs(line[x], background, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Every node of sway's tree, depth first.
void collectNodes(const QJsonObject& node, std::vector<QJsonObject>& into) {
    into.push_back(node);
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            collectNodes(child.toObject(), into);
        }
    }
}

class OverlayOnWayland : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "runs under with-sway";
        run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 scale 1")});
        logPath = QString::fromStdString((folder.path() / "probe.log").string());
        startProbe(QStringLiteral("2d6a4f"));
    }

    void TearDown() override { stopProbe(); }

    void startProbe(const QString& colour) {
        stopProbe();
        background = QColor(QStringLiteral("#") + colour).rgb();
        probe.start(TASTOLINO_WAYLAND_PROBE,
                    {QStringLiteral("window"), logPath, probeTitle, colour});
        ASSERT_TRUE(probe.waitForStarted());
        ASSERT_TRUE(runEventsUntil([&] { return focusedName() == probeTitle; }, 10s))
            << "the probe window has the focus";
        // Drawn and in place before anything is measured against it.
        ASSERT_TRUE(runEventsUntil(
            [&] {
                const QImage shot = screenshot();
                return !shot.isNull() && !differs(shot.pixel(720, 450), background, 4);
            },
            5s));
    }

    void stopProbe() {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished();
        }
    }

    static std::vector<QJsonObject> treeNodes() {
        std::vector<QJsonObject> nodes;
        collectNodes(QJsonDocument::fromJson(
                         run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"),
                                                         QStringLiteral("get_tree")}))
                         .object(),
                     nodes);
        return nodes;
    }

    static QString focusedName() {
        for (const QJsonObject& node : treeNodes()) {
            if (node.value(QLatin1String("focused")).toBool()) {
                return node.value(QLatin1String("name")).toString();
            }
        }
        return {};
    }

    static QImage screenshot() {
        QImage image = QImage::fromData(run(QStringLiteral("grim"), {QStringLiteral("-")}));
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QStringList logLines() const {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    int keysLogged() const {
        const QStringList lines = logLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith(QLatin1String("key "));
        }));
    }

    // Types "hello" into the focused window: all five keys must arrive.
    void typeHelloAndExpectItWhole(const char* when) {
        const int before = keysLogged();
        // wtype's keyboard is the seat's only one: a moment for the window to take it up first.
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"),
                                                        QStringLiteral("hello")}),
            0);
        EXPECT_TRUE(runEventsUntil([&] { return keysLogged() >= before + 5; }, 5s))
            << "typed " << when << ": " << keysLogged() - before << " of 5 keys arrived";
        runEventsFor(100ms);
        EXPECT_EQ(keysLogged(), before + 5) << when;
    }

    static bool layerShellExpected() {
        return !qEnvironmentVariableIsSet("TASTOLINO_NO_LAYER_SHELL");
    }

    // Keeps a picture for the eye when TASTOLINO_SCREENSHOT_DIR names a folder.
    static void keep(const QImage& shot, const QString& name) {
        const QString folder = qEnvironmentVariable("TASTOLINO_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        const QString platform = QGuiApplication::platformName() +
                                 (layerShellExpected() ? QString() : QStringLiteral("-window"));
        shot.save(QDir(folder).filePath(QStringLiteral("overlay-%1-%2.png").arg(platform, name)));
    }

    TemporaryDirectory folder;
    QString logPath;
    QProcess probe;
    QRgb background = 0;
    QtScreenEnvironment screens;
};

// At each placement the drawn keyboard sits where the X11 frame puts it (Follow Cursor, which
// cannot follow a pointer the program does not see, stays at the bottom centre); the window
// below keeps the keyboard, typing reaches it whole when the overlay appears and after a resume,
// a click inside the overlay reaches the window below, and the overlay is no window of sway's
// tree (no task-bar entry, no workspace of its own).
TEST_F(OverlayOnWayland, PlacedAboveTheWindowWithoutTakingItsKeysOrClicks) {
    TypingVisualizer visualizer(screens);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    OverlayPanel* panel = visualizer.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->layerSurface() != nullptr, layerShellExpected());
    if (panel->layerSurface() != nullptr) {
        ASSERT_TRUE(runEventsUntil([&] { return panel->layerSurface()->isShown(); }, 5s));
    }
    typeHelloAndExpectItWhole("as the overlay appears");
    EXPECT_EQ(focusedName(), probeTitle);

    const auto main = screens.mainScreen();
    ASSERT_TRUE(main.has_value());
    const VisualizerPosition positions[] = {
        VisualizerPosition::topLeft,     VisualizerPosition::topCenter,
        VisualizerPosition::topRight,    VisualizerPosition::bottomLeft,
        VisualizerPosition::bottomRight, VisualizerPosition::followCursor,
        VisualizerPosition::bottomCenter};
    for (const VisualizerPosition position : positions) {
        SCOPED_TRACE(std::string(position.rawValue()));
        visualizer.updatePosition(position);
        const VisualizerPosition expected =
            position.isFollowCursor() ? VisualizerPosition(VisualizerPosition::bottomCenter)
                                      : position;
        EXPECT_EQ(visualizer.placement(), expected);
        EXPECT_FALSE(visualizer.isTrackingCursor());
        const QRect frame = screens.toQt(TypingVisualizer::fixedFrame(expected, *main));
        QRect drawn;
        // The compositor shows the move with its next frame.
        runEventsUntil(
            [&] {
                drawn = drawnRect(screenshot(), background);
                return std::abs(drawn.center().x() - frame.center().x()) <= 3 &&
                       std::abs(drawn.center().y() - frame.center().y()) <= 3;
            },
            3s);
        EXPECT_NEAR(drawn.center().x(), frame.center().x(), 3);
        EXPECT_NEAR(drawn.center().y(), frame.center().y(), 3);
        // The case and its shadow: about the frame, never beyond the window's bleed.
        EXPECT_TRUE(frame.marginsAdded(OverlayPanel::bleed()).contains(drawn));
        EXPECT_GE(drawn.width(), frame.width() - 8);
    }

    // The window below keeps the focus; the overlay is not one of sway's windows.
    EXPECT_EQ(focusedName(), probeTitle);
    for (const QJsonObject& node : treeNodes()) {
        const QString name = node.value(QLatin1String("name")).toString();
        const QString appId = node.value(QLatin1String("app_id")).toString();
        EXPECT_FALSE(name.contains(QLatin1String("Tastolino Typing"))) << name.toStdString();
        EXPECT_NE(appId, QLatin1String("tastolino")) << name.toStdString();
    }

    // A click on the middle of the drawn keyboard reaches the window below. (Through Xwayland a
    // compositor hands it the clicks over its rectangle: the reason for the layer surface.)
    if (layerShellExpected()) {
        const QRect frame =
            screens.toQt(TypingVisualizer::fixedFrame(VisualizerPosition::bottomCenter, *main));
        const QString expected =
            QStringLiteral("click %1 %2").arg(frame.center().x()).arg(frame.center().y());
        ASSERT_EQ(QProcess::execute(TASTOLINO_WAYLAND_PROBE,
                                    {QStringLiteral("click"), QString::number(frame.center().x()),
                                     QString::number(frame.center().y())}),
                  0);
        EXPECT_TRUE(runEventsUntil([&] { return logLines().contains(expected); }, 3s))
            << logLines().join(QLatin1Char('|')).toStdString();
    }

    // Paused and resumed (the hot key): typing still goes where it went.
    visualizer.setActive(false, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    runEventsUntil([&] { return drawnRect(screenshot(), background).isNull(); }, 3s);
    EXPECT_TRUE(drawnRect(screenshot(), background).isNull()) << "hidden";
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    runEventsFor(300ms);
    typeHelloAndExpectItWhole("after a resume");
    EXPECT_EQ(focusedName(), probeTitle);
}

// On an output at scale 2 (its 1440 × 900 pixels are 720 × 450 points) the layer surface is
// drawn at twice the resolution, in the same place relative to the output's edges: 24 and 12
// points from the top-left corner at Top Left.
TEST_F(OverlayOnWayland, DrawnAtTheOutputsScale) {
    if (!layerShellExpected()) {
        GTEST_SKIP() << "the Xwayland window is scaled by the compositor";
    }
    TypingVisualizer visualizer(screens);
    visualizer.setActive(true, VisualizerPosition::topLeft, VisualizerTheme::arctic);
    LayerShellSurface* layer = visualizer.panel()->layerSurface();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return layer->isShown(); }, 5s));
    EXPECT_EQ(layer->scale(), 1);

    run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 scale 2")});
    EXPECT_TRUE(runEventsUntil([&] { return layer->scale() == 2; }, 5s));
    const QRect expected(48, 24, 644, 256); // (24, 12, 322, 128) at scale 2
    QImage shot;
    QRect drawn;
    runEventsUntil(
        [&] {
            shot = screenshot();
            drawn = drawnRect(shot, background);
            return shot.width() == 2880 &&
                   std::abs(drawn.center().x() - expected.center().x()) <= 4 &&
                   std::abs(drawn.center().y() - expected.center().y()) <= 4;
        },
        5s);
    run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 scale 1")});
    EXPECT_NEAR(drawn.center().x(), expected.center().x(), 4);
    EXPECT_NEAR(drawn.center().y(), expected.center().y(), 4);
    EXPECT_GE(drawn.width(), expected.width() - 16);
    keep(shot, QStringLiteral("scale-2-topLeft"));
}

// Pictures for the eye (kept only with TASTOLINO_SCREENSHOT_DIR): three placements on a light
// and on a dark window, in a light and a dark theme, with a key lit; each one also checked to be
// drawn at all.
TEST_F(OverlayOnWayland, PicturesAtThreePlacementsLightAndDark) {
    struct Look {
        const char* name;
        const char* window;
        VisualizerTheme theme;
    };
    const Look looks[] = {{"light", "eceff3", VisualizerTheme::arctic},
                          {"dark", "1e2127", VisualizerTheme::midnight}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        startProbe(QString::fromLatin1(look.window));
        TypingVisualizer visualizer(screens);
        visualizer.setActive(true, VisualizerPosition::topLeft, look.theme);
        for (const VisualizerPosition position :
             {VisualizerPosition::topLeft, VisualizerPosition::bottomCenter,
              VisualizerPosition::topRight}) {
            visualizer.updatePosition(position);
            visualizer.recordKeyDown(40); // K
            runEventsFor(400ms);
            visualizer.recordKeyDown(40);
            runEventsFor(60ms);
            const QImage shot = screenshot();
            EXPECT_FALSE(drawnRect(shot, background).isNull());
            keep(shot,
                 QStringLiteral("%1-%2").arg(QLatin1String(look.name),
                                             QLatin1String(position.rawValue().data(),
                                                           qsizetype(position.rawValue().size()))));
        }
    }
}

} // namespace
