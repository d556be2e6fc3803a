#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/screens/QtScreenEnvironment.h"
#include "support/EventLoop.h"
#include "support/TemporaryDirectory.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;

// Runs on a private headless desktop compositor: Mutter (support/with-mutter, GNOME's case) or
// KWin (support/with-kwin, KDE Plasma's), one 1440 × 900 output each. A Wayland window of the
// tests' own fills the output full screen, holds the keyboard and logs the keys and clicks that
// reach it; keys, clicks and pictures come through the compositor's own remote-control
// interfaces. The overlay is the real one, with Qt on the platform the program picks there
// (Xwayland) unless the test's QT_QPA_PLATFORM says otherwise.
namespace {

const QString probeTitle = QStringLiteral("Tastolino Probe");

QByteArray run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " "
                      << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.readAllStandardError().toStdString();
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

// Keys, pointer and pictures of the compositor the test runs on.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual QString name() const = 0;
    // Whether the compositor offers a layer shell, where the overlay is a surface of its own.
    virtual bool offersLayerShell() const = 0;
    virtual void move(QPoint point) = 0;
    virtual void click(QPoint point) = 0;
    virtual void key(int evdevCode) = 0;
    virtual QImage screenshot() = 0;
};

// Mutter's RemoteDesktop and ScreenCast, held by support/mutter-remote.
class MutterDesktop : public Desktop {
public:
    explicit MutterDesktop(QString socket) : socket_(std::move(socket)) {}
    QString name() const override { return QStringLiteral("mutter"); }
    bool offersLayerShell() const override { return false; }
    void move(QPoint point) override {
        ask({QStringLiteral("move"), number(point.x()), number(point.y())});
    }
    void click(QPoint point) override {
        ask({QStringLiteral("click"), number(point.x()), number(point.y())});
    }
    void key(int evdevCode) override { ask({QStringLiteral("key"), number(evdevCode)}); }
    QImage screenshot() override {
        const QString file = QDir(folder_.path().c_str()).filePath(QStringLiteral("shot.png"));
        QFile::remove(file);
        ask({QStringLiteral("shot"), file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

private:
    static QString number(int value) { return QString::number(value); }
    void ask(const QStringList& words) const {
        run(QStringLiteral(TASTOLINO_TEST_SUPPORT_DIR "/mutter-remote"),
            QStringList{socket_} + words);
    }
    QString socket_;
    TemporaryDirectory folder_;
};

// KWin's fake input (through the probe) and its ScreenShot2 interface.
class KWinDesktop : public Desktop {
public:
    QString name() const override { return QStringLiteral("kwin"); }
    bool offersLayerShell() const override { return true; }
    void move(QPoint point) override { probe(QStringLiteral("kwin-move"), point); }
    void click(QPoint point) override { probe(QStringLiteral("kwin-click"), point); }
    void key(int evdevCode) override {
        run(TASTOLINO_WAYLAND_PROBE, {QStringLiteral("kwin-key"), QString::number(evdevCode)});
    }
    QImage screenshot() override {
        int fds[2];
        if (pipe(fds) != 0) {
            return {};
        }
        // KWin answers with the picture's size and writes it into the pipe from another thread.
        // Read until that many bytes have come, not until the pipe's end: D-Bus may hold a copy
        // of the writing end for a while after the call.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureArea"));
        QVariantMap options;
        options.insert(QStringLiteral("include-cursor"), false);
        options.insert(QStringLiteral("native-resolution"), true);
        call << 0 << 0 << 1440u << 900u << options
             << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 10000);
        ::close(fds[1]);
        QVariantMap result;
        qsizetype expected = -1;
        QByteArray data;
        char buffer[65536];
        QElapsedTimer waited;
        waited.start();
        // Ten seconds at most, should KWin never answer or write.
        while (waited.elapsed() < 10000 && (expected < 0 || data.size() < expected)) {
            if (expected < 0 && pending.isFinished()) {
                const QDBusMessage reply = pending.reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    ADD_FAILURE() << "ScreenShot2: " << reply.errorMessage().toStdString();
                    break;
                }
                result = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
                expected = qsizetype{result.value(QStringLiteral("stride")).toInt()} *
                           result.value(QStringLiteral("height")).toInt();
            }
            pollfd readable{fds[0], POLLIN, 0};
            if (::poll(&readable, 1, 50) > 0) {
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0) {
                    if (expected >= 0) {
                        break;
                    }
                    // The pipe's end came before the answer: wait for the answer alone.
                    pending.waitForFinished();
                    continue;
                }
                data.append(buffer, n);
            }
        }
        ::close(fds[0]);
        if (expected < 0 || data.size() < expected) {
            return {};
        }
        const int width = result.value(QStringLiteral("width")).toInt();
        const int height = result.value(QStringLiteral("height")).toInt();
        const int stride = result.value(QStringLiteral("stride")).toInt();
        const auto format =
            static_cast<QImage::Format>(result.value(QStringLiteral("format")).toInt());
        return QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, stride,
                      format)
            .convertToFormat(QImage::Format_RGB32);
    }

private:
    static void probe(const QString& mode, QPoint point) {
        run(TASTOLINO_WAYLAND_PROBE,
            {mode, QString::number(point.x()), QString::number(point.y())});
    }
};

class OverlayOnDesktop : public testing::Test {
protected:
    void SetUp() override {
        const QString mutter = qEnvironmentVariable("TASTOLINO_MUTTER_REMOTE");
        if (!mutter.isEmpty()) {
            desktop = std::make_unique<MutterDesktop>(mutter);
        } else if (qEnvironmentVariableIsSet("TASTOLINO_KWIN")) {
            desktop = std::make_unique<KWinDesktop>();
        } else {
            GTEST_FAIL() << "runs under with-mutter or with-kwin";
        }
        logPath = QString::fromStdString((folder.path() / "probe.log").string());
        startProbe(QStringLiteral("2d6a4f"));
    }

    void TearDown() override { stopProbe(); }

    void startProbe(const QString& colour) {
        stopProbe();
        background = QColor(QStringLiteral("#") + colour).rgb();
        probe.start(TASTOLINO_WAYLAND_PROBE, {QStringLiteral("window"), logPath, probeTitle, colour,
                                              QStringLiteral("fullscreen")});
        ASSERT_TRUE(probe.waitForStarted());
        // Full screen, drawn and focused before anything is measured against it.
        QImage shot;
        const bool filled = runEventsUntil(
            [&] {
                shot = desktop->screenshot();
                return !shot.isNull() && !differs(shot.pixel(2, 2), background, 4) &&
                       !differs(shot.pixel(1437, 897), background, 4);
            },
            10s);
        if (!filled) {
            keep(shot, QStringLiteral("probe-not-full-screen"));
        }
        ASSERT_TRUE(filled) << "the probe fills the screen";
        // The compositor's virtual keyboard appears with the first key (which may be lost), and
        // with it the seat's keyboard and the window's focus.
        desktop->key(KEY_LEFTSHIFT);
        ASSERT_TRUE(
            runEventsUntil([&] { return logLines().contains(QStringLiteral("focus in")); }, 5s));
        runEventsFor(200ms);
    }

    void stopProbe() {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished();
        }
    }

    QStringList logLines() const {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    int countLogged(const QString& prefix) const {
        const QStringList lines = logLines();
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }));
    }

    // Types "hello" into the focused window: all five keys must arrive there.
    void typeHelloAndExpectItWhole(const char* when) {
        const int before = countLogged(QStringLiteral("key "));
        for (const int code : {KEY_H, KEY_E, KEY_L, KEY_L, KEY_O}) {
            desktop->key(code);
        }
        EXPECT_TRUE(
            runEventsUntil([&] { return countLogged(QStringLiteral("key ")) >= before + 5; }, 5s))
            << "typed " << when << ": " << countLogged(QStringLiteral("key ")) - before
            << " of 5 keys arrived";
        EXPECT_EQ(countLogged(QStringLiteral("focus out")), 0) << when;
    }

    // Waits until the drawn keyboard is centred on `frame` (or gone, for an empty frame).
    QRect waitForDrawing(const QRect& frame) {
        QRect drawn;
        runEventsUntil(
            [&] {
                drawn = drawnRect(desktop->screenshot(), background);
                if (frame.isNull()) {
                    return drawn.isNull();
                }
                return std::abs(drawn.center().x() - frame.center().x()) <= 3 &&
                       std::abs(drawn.center().y() - frame.center().y()) <= 3;
            },
            5s);
        return drawn;
    }

    // Keeps a picture for the eye when TASTOLINO_SCREENSHOT_DIR names a folder.
    void keep(const QImage& shot, const QString& name) const {
        const QString dir = qEnvironmentVariable("TASTOLINO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            shot.save(QDir(dir).filePath(
                QStringLiteral("overlay-%1-%2-%3.png")
                    .arg(desktop->name(), QGuiApplication::platformName(), name)));
        }
    }

    std::unique_ptr<Desktop> desktop;
    TemporaryDirectory folder;
    QString logPath;
    QProcess probe;
    QRgb background = 0;
    QtScreenEnvironment screens;
};

// Above a full-screen window that keeps the keyboard: at three placements the drawn keyboard sits
// where the frame puts it, typing reaches the window below whole, and a click on the middle of
// the drawn keyboard reaches the window below too; typing brings the overlay back after that.
TEST_F(OverlayOnDesktop, AboveAFullScreenWindowWithoutTakingItsKeysOrClicks) {
    if (!OverlayPanel::canBeShownHere()) {
        GTEST_SKIP() << "no overlay on this desktop";
    }
    TypingVisualizer visualizer(screens);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    OverlayPanel* panel = visualizer.panel();
    ASSERT_NE(panel, nullptr);
    // Where the compositor offers a layer shell the surface lets clicks through by itself, with
    // either Qt platform; the panel steps aside only where it must.
    EXPECT_EQ(panel->layerSurface() != nullptr, desktop->offersLayerShell());
    EXPECT_EQ(panel->stepsAsideFromPointer(), !desktop->offersLayerShell());
    const auto main = screens.mainScreen();
    ASSERT_TRUE(main.has_value());
    typeHelloAndExpectItWhole("as the overlay appears");

    for (const VisualizerPosition position :
         {VisualizerPosition::topLeft, VisualizerPosition::topRight,
          VisualizerPosition::bottomCenter}) {
        SCOPED_TRACE(std::string(position.rawValue()));
        visualizer.updatePosition(position);
        const QRect frame = screens.toQt(TypingVisualizer::fixedFrame(position, *main));
        const QRect drawn = waitForDrawing(frame);
        EXPECT_NEAR(drawn.center().x(), frame.center().x(), 3);
        EXPECT_NEAR(drawn.center().y(), frame.center().y(), 3);
        EXPECT_TRUE(frame.marginsAdded(OverlayPanel::bleed()).contains(drawn));
        EXPECT_GE(drawn.width(), frame.width() - 8);
    }
    typeHelloAndExpectItWhole("with the overlay in place");

    // The pointer comes over the middle of the drawn keyboard and clicks there, as a hand does.
    const QRect frame =
        screens.toQt(TypingVisualizer::fixedFrame(VisualizerPosition::bottomCenter, *main));
    const QPoint middle = frame.center();
    const int clicksBefore = countLogged(QStringLiteral("click "));
    // Coming from the side across the drawn case, as a hand moves it (one injected motion
    // alone is sometimes dropped while the compositor's virtual pointer appears).
    desktop->move(middle - QPoint(40, 0));
    desktop->move(middle);
    if (panel->stepsAsideFromPointer()) {
        EXPECT_TRUE(runEventsUntil([&] { return panel->isSteppedAside(); }, 2s))
            << "out of the pointer's way";
    }
    runEventsFor(150ms);
    desktop->click(middle);
    const QString expected = QStringLiteral("click %1 %2").arg(middle.x()).arg(middle.y());
    EXPECT_TRUE(runEventsUntil([&] { return logLines().contains(expected); }, 3s))
        << logLines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(countLogged(QStringLiteral("click ")), clicksBefore + 1);

    // Typing a moment later shows the keys again, and the keys still go to the window below.
    runEventsFor(std::chrono::milliseconds(OverlayPanel::stepAsideMinimumMs));
    desktop->move(QPoint(100, 450));
    typeHelloAndExpectItWhole("after the click");
    // What the key monitor hands the overlay for a typed key (it does not run here).
    visualizer.recordKeyDown(4); // H
    const QRect back = waitForDrawing(frame);
    EXPECT_NEAR(back.center().x(), frame.center().x(), 3) << "shown again";
    EXPECT_EQ(visualizer.isVisible(), true);
}

// Pictures for the eye (kept only with TASTOLINO_SCREENSHOT_DIR): a light and a dark window
// below, in a light and a dark theme, with a key lit; each one also checked to be drawn at all.
TEST_F(OverlayOnDesktop, PicturesLightAndDark) {
    if (!OverlayPanel::canBeShownHere()) {
        GTEST_SKIP() << "no overlay on this desktop";
    }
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
        visualizer.setActive(true, VisualizerPosition::topRight, look.theme);
        visualizer.recordKeyDown(40); // K
        runEventsFor(400ms);
        visualizer.recordKeyDown(40);
        runEventsFor(60ms);
        const QImage shot = desktop->screenshot();
        EXPECT_FALSE(drawnRect(shot, background).isNull());
        keep(shot, QString::fromLatin1(look.name));
    }
}

// Qt on Wayland where the compositor offers neither a layer shell nor Xwayland (Mutter started
// without it): no window is shown at all, so the window below keeps the keyboard and nothing
// covers it; the Visualizer tab says why (asked of the same answer).
TEST_F(OverlayOnDesktop, WithoutLayerShellOrXwaylandNoWindowIsShown) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") ||
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        GTEST_SKIP() << "Qt on Wayland without Xwayland only";
    }
    EXPECT_FALSE(OverlayPanel::canBeShownHere());
    TypingVisualizer visualizer(screens);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    ASSERT_NE(visualizer.panel(), nullptr);
    EXPECT_FALSE(visualizer.panel()->canBeShown());
    visualizer.recordKeyDown(40);
    runEventsFor(500ms);
    EXPECT_TRUE(drawnRect(desktop->screenshot(), background).isNull());
    typeHelloAndExpectItWhole("with the overlay switched on");
}

} // namespace
