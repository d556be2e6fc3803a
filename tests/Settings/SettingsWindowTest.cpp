// The settings window on a real X server, opened from the tray menu, clicked and typed into with
// xdotool, as a user would.
#include "Settings/SettingsWindow.h"

#include "App/SettingsHost.h"
#include "Core/VirtualKeyCode.h"
#include "MenuBar/MenuBarView.h"
#include "Settings/SettingsView.h"
#include "Settings/VisualizerPreviewKeyCaptureView.h"
#include "Settings/VisualizerTab.h"
#include "SettingsFixture.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/VisualizerThemePicker.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace Key = VirtualKeyCode;

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool clickAt(QWidget& widget, QPointF point) {
    const QPoint global = widget.mapToGlobal(point.toPoint());
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The colour of a key's cap in the preview as drawn, away from its label.
QColor capColour(KeyboardVisualizerView& keyboard, std::uint16_t keyCode) {
    runEventsUntil([&] { return !keyboard.isAnimating(); });
    QApplication::processEvents();
    const QImage image = keyboard.grab().toImage();
    const QRectF cap = *keyboard.keyRect(keyCode);
    const QPointF point(cap.left() + cap.width() * 0.2, cap.top() + cap.height() * 0.8);
    const double scale = image.devicePixelRatio();
    return image.pixelColor((point * scale).toPoint());
}

// The entry of `menu` titled `text`, as the menu shows it now.
QAction* entry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Points at an entry and clicks it, once the menu is on the screen. The pointer slides onto the
// entry in several steps, as a hand moves it: Qt 6.8's menu counts a single jump of the pointer as
// no move at all, then neither lights the entry nor opens its submenu, and takes the click for the
// end of the press that opened the menu, which closes it.
bool clickEntry(QMenu& menu, const QString& text) {
    if (!runEventsUntil([&] { return menu.isVisible() && entry(menu, text) != nullptr; })) {
        return false;
    }
    runEventsFor(std::chrono::milliseconds(100));
    QAction* action = entry(menu, text);
    if (action == nullptr) {
        return false;
    }
    const QRect geometry = menu.actionGeometry(action);
    constexpr int steps = 8;
    for (int step = 0; step < steps; ++step) {
        const QPoint point(geometry.left() + 4 + (geometry.width() / 2 - 4) * step / steps,
                           geometry.center().y());
        const QPoint global = menu.mapToGlobal(point);
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                      QString::number(global.x()), QString::number(global.y())})) {
            return false;
        }
        runEventsFor(std::chrono::milliseconds(10));
    }
    return clickAt(menu, geometry.center());
}

TEST(SettingsWindowTest, OpenedFromTheMenuThePreviewLightsTypedKeysAndFollowsTheTheme) {
    SettingsFixture fixture(true);
    fixture.settings.setEnableVisualizer(true);
    SettingsHost host;
    host.setWindowFactory([] { return new SettingsWindow; });
    host.open();
    MenuBarView menuBar(fixture.settings, fixture.permissions);

    // Visualizer → Open in Settings…, clicked in the menu.
    QMenu& menu = *menuBar.menu();
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(clickEntry(menu, QStringLiteral("Visualizer")));
    QAction* visualizerEntry = entry(menu, QStringLiteral("Visualizer"));
    ASSERT_NE(visualizerEntry, nullptr);
    ASSERT_NE(visualizerEntry->menu(), nullptr);
    ASSERT_TRUE(clickEntry(*visualizerEntry->menu(), QStringLiteral("Open in Settings…")));
    ASSERT_TRUE(runEventsUntil([&] {
        return host.settingsWindow() != nullptr && host.settingsWindow()->isVisible() &&
               host.settingsWindow()->windowHandle()->isExposed();
    }));
    auto& window = *qobject_cast<SettingsWindow*>(host.settingsWindow());
    SettingsView& view = *window.view();
    ASSERT_EQ(view.selectedTab(), SettingsTab::visualizer);
    EXPECT_EQ(fixture.settings.requestedSettingsTab(), std::nullopt);
    VisualizerTab& tab = *view.visualizerTab();
    KeyboardVisualizerView& keyboard = *tab.previewKeyboard();
    VisualizerPreviewKeyCaptureView& box = *tab.captureBox();
    tab.ensureWidgetVisible(&box);
    runEventsFor(std::chrono::milliseconds(200));

    const QColor aDark = capColour(keyboard, Key::a);
    const QColor shiftDark = capColour(keyboard, Key::shift);
    ASSERT_TRUE(clickAt(box, box.rect().center()));
    ASSERT_TRUE(runEventsUntil([&] { return view.previewCaptureFocused(); }));
    EXPECT_EQ(box.title(), QStringLiteral("Typing test active"));

    // Holds the key down, checks that it lit, and returns its lit colour after it went dark again.
    const auto typeKey = [&](const char* key, std::uint16_t code, QColor dark) {
        SCOPED_TRACE(key);
        QColor lit;
        EXPECT_TRUE(xdotool({QStringLiteral("keydown"), QString::fromLatin1(key)}));
        EXPECT_TRUE(runEventsUntil([&] { return keyboard.isKeyPressed(code); }));
        lit = capColour(keyboard, code);
        EXPECT_GT(distance(lit, dark), 60);
        EXPECT_TRUE(xdotool({QStringLiteral("keyup"), QString::fromLatin1(key)}));
        EXPECT_TRUE(runEventsUntil([&] { return !keyboard.isKeyPressed(code); }));
        EXPECT_LE(distance(capColour(keyboard, code), dark), 6);
        return lit;
    };
    const QColor aLit = typeKey("a", Key::a, aDark);
    typeKey("shift", Key::shift, shiftDark);

    // Another theme chosen in the picker: keys light in its colour.
    VisualizerThemePicker& picker = *tab.themePicker();
    const VisualizerTheme other = fixture.settings.visualizerTheme() == VisualizerTheme::sakura
                                      ? VisualizerTheme::arctic
                                      : VisualizerTheme::sakura;
    tab.ensureWidgetVisible(&picker);
    runEventsFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(clickAt(picker, picker.swatchRect(other).center()));
    ASSERT_TRUE(runEventsUntil([&] { return fixture.settings.visualizerTheme() == other; }));
    EXPECT_EQ(keyboard.theme(), other);
    tab.ensureWidgetVisible(&box);
    runEventsFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(clickAt(box, box.rect().center()));
    ASSERT_TRUE(runEventsUntil([&] { return box.hasFocus(); }));
    EXPECT_GT(distance(typeKey("a", Key::a, aDark), aLit), 60);

    // Closed and asked for again, at another tab: the same window comes back on that tab.
    window.close();
    ASSERT_FALSE(window.isVisible());
    fixture.settings.openSettings(SettingsTab::sound);
    ASSERT_TRUE(runEventsUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(host.settingsWindow(), &window);
    EXPECT_EQ(host.windowsMade(), 1);
    EXPECT_EQ(view.selectedTab(), SettingsTab::sound);

    delete &window; // the window outlives its opener in the program; here it goes first
}

} // namespace
