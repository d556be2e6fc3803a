#include "Core/AppSettings.h"
#include "Permissions/PermissionManager.h"
#include "Permissions/PermissionOnboardingWindow.h"
#include "UI/GlassButton.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/FakeInputAccess.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr auto title = "Welcome to Tastolino";

// The real program's first and second launch under a private Xvfb, in a fresh home: the
// first-run window is found, measured and photographed from outside, answered with Return, and
// the store on disk is read as the next launch reads it.
class FirstRunEndToEnd : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The pointer away from where the window opens, so no button shows its hover.
        QProcess::execute("xdotool", {"mousemove", "0", "0"});
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    void start() { startProgram(program); }

    void quit() {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    // A first start builds the store and draws the window before it shows: more time.
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 8000) {
        return ProgramFixture::waitFor(condition, milliseconds);
    }

    static QString run(const QString& command, const QStringList& arguments) {
        QProcess process;
        process.start(command, arguments);
        process.waitForFinished(5000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The mapped windows with the first-run window's title.
    static QImage photograph(const QString& window) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(window.toULongLong())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    static QStringList shownWindows() {
        return run("xdotool", {"search", "--onlyvisible", "--name",
                               QStringLiteral("^%1$").arg(QLatin1String(title))})
            .split('\n', Qt::SkipEmptyParts);
    }

    // x, y, width and height on the screen, as the X server has them.
    static QRect geometryOf(const QString& window) {
        const QString info = run("xwininfo", {"-id", window});
        const auto number = [&](const char* field) {
            const QRegularExpression pattern(
                QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(field)));
            return pattern.match(info).captured(1).toInt();
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"));
    }

    QJsonObject storedSettings() const {
        QFile file(settingsPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The first-run window as this test draws it for the given access state, at the program's
    // size: what the program's window should look like on this display.
    static QImage expectedLook(bool granted, QSize size, bool trayMissing = false) {
        TemporaryDirectory folder;
        SettingsStore store(QString::fromStdString((folder.path() / "settings.json").string()));
        AppSettings settings(store);
        FakeInputAccess access(granted);
        ApplicationActivationMonitor activations(false);
        PermissionManager permissions(access, activations);
        PermissionOnboardingView::Environment environment;
        environment.needsRelocation = [] {
            return false;
        };
        environment.isWayland = false;
        PermissionOnboardingWindow window(permissions, settings, environment);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setTrayMissing(trayMissing);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.view().mainButton()->text(),
                  granted ? QStringLiteral("Get Started") : QStringLiteral("Grant Access"));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        window.render(&image);
        return image;
    }

    // The share of pixels that differ by more than a little in some channel.
    static double differingShare(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) {
            return 1.0;
        }
        qint64 differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) > 24 || std::abs(p.green() - q.green()) > 24 ||
                    std::abs(p.blue() - q.blue()) > 24) {
                    ++differing;
                }
            }
        }
        return static_cast<double>(differing) / (a.width() * a.height());
    }

    QProcess program;
};

TEST_F(FirstRunEndToEnd, FirstLaunchWelcomesReturnCompletesNextLaunchDoesNot) {
    start();
    ASSERT_TRUE(waitFor([] { return !shownWindows().isEmpty(); })) << "no first-run window";
    const QStringList windows = shownWindows();
    ASSERT_EQ(windows.size(), 1);
    const QString window = windows.first();

    // 480 wide, centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = geometryOf(window);
    EXPECT_EQ(frame.width(), PermissionOnboardingView::width);
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 2) << frame.x() << "," << frame.y();
    EXPECT_NEAR(frame.center().y(), screen.center().y(), 2) << frame.x() << "," << frame.y();

    // An X11 session counts as access: the window shows "Granted" and "Get Started". Its picture
    // on the screen is compared with the window drawn here in each state.
    pause(300);
    const QImage shown = photograph(window);
    const QImage granted = expectedLook(true, shown.size());
    const QImage missing = expectedLook(false, shown.size());
    const double fromGranted = differingShare(shown, granted);
    const double fromMissing = differingShare(shown, missing);
    if (fromGranted > 0.01) {
        const QString kept = QApplication::applicationDirPath();
        shown.save(kept + "/first-run-shown.png");
        granted.save(kept + "/first-run-expected.png");
    }
    EXPECT_LT(fromGranted, 0.01) << "differs from the granted state";
    EXPECT_GT(fromMissing, 0.03) << "the two states would not be told apart";

    // Xvfb has no tray: once the program has waited for one, the window says so in a footnote
    // and grows about its centre to hold it, still centred on the screen.
    ASSERT_TRUE(waitFor([&] { return geometryOf(window).height() > frame.height(); }, 15000))
        << "no line about the missing tray";
    pause(200);
    const QRect grown = geometryOf(window);
    EXPECT_EQ(grown.x(), frame.x());
    EXPECT_NEAR(grown.center().y(), screen.center().y(), 2) << grown.x() << "," << grown.y();
    pause(300);
    const QImage withoutTray = photograph(window);
    EXPECT_LT(differingShare(withoutTray, expectedLook(true, withoutTray.size(), true)), 0.01);

    // Return is "Get Started": the window goes and the completion is on disk.
    ASSERT_EQ(QProcess::execute("xdotool", {"windowfocus", "--sync", window}), 0);
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Return"}), 0);
    EXPECT_TRUE(waitFor([] { return shownWindows().isEmpty(); })) << "window still shown";
    EXPECT_TRUE(waitFor([&] {
        return storedSettings().value("zumvex.hasCompletedPermissionOnboarding") ==
               QJsonValue(true);
    }));
    quit();

    // The next launch is up (its single-instance socket listens) and shows no first-run window.
    start();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/run/tastolino"); }));
    EXPECT_FALSE(waitFor([] { return !shownWindows().isEmpty(); }, 3000));
    quit();
}

} // namespace
