#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/screens/QtScreenEnvironment.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Runs under a private Xvfb of 1440 x 900 without a window manager: the panel bypasses the window
// manager, so what it does on screen is decided by the X server alone, and that is what these
// tests look at. The other window's focus is set by Qt directly (no window manager to ask).
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct XWindowState {
    QRect geometry;
    bool overrideRedirect = false;
    bool viewable = false;
};

XWindowState xWindowState(WId window) {
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto number = [&](const char* label) {
        const QRegularExpression pattern(QString::fromLatin1(label) +
                                         QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    XWindowState state;
    state.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                           number("Width"), number("Height"));
    state.overrideRedirect = info.contains(QStringLiteral("Override Redirect State: yes"));
    state.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    return state;
}

// An ordinary window that keeps the focus and counts the clicks it gets.
class Target : public QWidget {
public:
    Target() {
        setWindowTitle(QStringLiteral("Target"));
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::red);
        setPalette(palette);
    }
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        presses.push_back(event->globalPosition().toPoint());
    }
};

TEST(OverlayWindow, LandsWhereComputedStaysUnfocusedAndLetsClicksThrough) {
    QtScreenEnvironment screens;
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1440, 900));

    Target target;
    target.setGeometry(400, 600, 700, 250);
    target.show();
    target.activateWindow();
    ASSERT_TRUE(
        runEventsUntil([&] { return QGuiApplication::focusWindow() == target.windowHandle(); }));

    TypingVisualizer visualizer(screens);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::sakura);
    OverlayPanel& panel = *visualizer.panel();
    ASSERT_TRUE(runEventsUntil([&] { return xWindowState(panel.winId()).viewable; }));
    runEventsFor(100ms);

    // Placed by the X server exactly at the converted frame, with the keyboard's bleed around.
    const GlobalRect frame{559, 72, 322, 128};
    EXPECT_EQ(visualizer.panelFrame(), frame);
    const QRect qtFrame = screens.toQt(frame);
    EXPECT_EQ(qtFrame, QRect(559, 900 - 72 - 128, 322, 128));
    XWindowState state = xWindowState(panel.winId());
    EXPECT_EQ(state.geometry, qtFrame.marginsAdded(OverlayPanel::bleed()));
    EXPECT_TRUE(state.overrideRedirect) << "kept out of task bars, switchers and workspaces";

    // The focus stayed with the other window.
    EXPECT_EQ(QGuiApplication::focusWindow(), target.windowHandle());
    EXPECT_FALSE(panel.isActiveWindow());
    EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed(),
              QString::number(target.winId()));

    // The panel is on top where the click goes: the screen shows the keyboard there, not the
    // red window below...
    const QPoint click = qtFrame.center();
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, click.x(), click.y(), 1, 1).toImage();
    const QColor pixel = shown.pixelColor(0, 0);
    EXPECT_FALSE(pixel.red() > 200 && pixel.green() < 50) << "the panel is not above the window";
    // No compositing manager runs here, so the window is cut to the keyboard's case: beside the
    // case, where a composited desktop would show the shadow, the red window shows through.
    const QPoint beside(qtFrame.left() - 20, click.y());
    const QColor besidePixel = QGuiApplication::primaryScreen()
                                   ->grabWindow(0, beside.x(), beside.y(), 1, 1)
                                   .toImage()
                                   .pixelColor(0, 0);
    EXPECT_EQ(besidePixel, QColor(Qt::red));
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/visualizer-images");
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, state.geometry.x(), state.geometry.y(), state.geometry.width(),
                     state.geometry.height())
        .save(folder + QStringLiteral("/xvfb-overlay-sakura.png"));
    // ...and yet the click reaches the window below.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y()),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([&] { return !target.presses.empty(); }));
    EXPECT_EQ(target.presses.front(), click);
    EXPECT_EQ(QGuiApplication::focusWindow(), target.windowHandle());

    // Following the pointer: at (1430, 10) in global coordinates the panel sits at (1110, 8).
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("1430"), QStringLiteral("890")});
    visualizer.updatePosition(VisualizerPosition::followCursor);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{1110, 8, 322, 128}));
    ASSERT_TRUE(runEventsUntil([&] {
        return xWindowState(panel.winId()).geometry.topLeft() ==
               QPoint(1110, 900 - 8 - 128) -
                   QPoint(OverlayPanel::bleed().left(), OverlayPanel::bleed().top());
    }));

    // The tracking timer follows a pointer that moves without any key press.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")});
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return visualizer.panelFrame() == GlobalRect{320, 452, 322, 128};
        },
        2s));

    visualizer.setActive(false, VisualizerPosition::followCursor, VisualizerTheme::sakura);
    ASSERT_TRUE(runEventsUntil([&] { return !xWindowState(panel.winId()).viewable; }));
    EXPECT_EQ(QGuiApplication::focusWindow(), target.windowHandle());
}

} // namespace
