#include "Settings/VisualizerTab.h"
#include "Core/VirtualKeyCode.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/VisualizerPreviewKeyCaptureView.h"
#include "SettingsFixture.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/VisualizerPositionPicker.h"
#include "TypingVisualizer/VisualizerThemePicker.h"
#include "UI/GlassCard.h"
#include "UI/Palette.h"
#include "support/WidgetPixels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <vector>

namespace {

namespace Key = VirtualKeyCode;

// X keycodes (the kernel's key codes plus 8), as the xcb platform hands them over.
constexpr quint32 xA = 30 + 8;
constexpr quint32 xLeftShift = 42 + 8;
constexpr quint32 xRightShift = 54 + 8;
constexpr quint32 xCapsLock = 58 + 8;
constexpr quint32 xLockMask = 1u << 1;

void sendKey(QWidget& target, bool down, quint32 xKeycode, quint32 xState = 0,
             bool autoRepeat = false) {
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, 0, Qt::NoModifier, xKeycode, 0,
                    xState, QString(), autoRepeat);
    QApplication::sendEvent(&target, &event);
}

TEST(VisualizerTabTest, StatusNoteAndPickersFollowAccessAndTheVisualizer) {
    struct Case {
        bool access;
        bool visualizer;
        bool overlayAvailable;
        QString note;
    };
    // Qt on Wayland with neither a layer shell nor Xwayland: said before anything else, since
    // nothing the user does here shows the overlay.
    const QString cannotShow = QStringLiteral(
        "This desktop cannot show the overlay: no layer above other windows, no Xwayland.");
    const std::vector<Case> cases = {
        {false, false, true,
         QStringLiteral("Input Access permission is required to show the typing visualizer.")},
        {false, true, true,
         QStringLiteral("Input Access permission is required to show the typing visualizer.")},
        {true, false, true,
         QStringLiteral("Off by default — turn on Typing Visualizer in the General tab when you "
                        "want the overlay.")},
        {true, true, true, QStringLiteral("Turn off in the General tab or from the tray menu.")},
        {true, true, false, cannotShow},
        {false, true, false, cannotShow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "access " << c.access << ", visualizer " << c.visualizer
                                        << ", overlay available " << c.overlayAvailable);
        SettingsFixture fixture(c.access);
        fixture.settings.setEnableVisualizer(c.visualizer);
        SettingsView view(fixture.settings, fixture.permissions);
        QApplication::processEvents();
        VisualizerTab& tab = *view.visualizerTab();
        // Drawn off screen, the overlay is never in the way of anything.
        EXPECT_TRUE(tab.isOverlayAvailable());
        tab.setOverlayAvailable(c.overlayAvailable);
        EXPECT_EQ(tab.statusRow()->status(), c.visualizer ? QStringLiteral("On") : "Off");
        EXPECT_EQ(tab.statusRow()->isPositive(), c.visualizer);
        EXPECT_EQ(tab.note()->text(), c.note);
        EXPECT_EQ(tab.positionPicker()->isEnabled(),
                  c.access && c.visualizer && c.overlayAvailable);
        EXPECT_EQ(tab.themePicker()->isEnabled(), c.access && c.visualizer && c.overlayAvailable);
        // The preview takes keys whatever the two say.
        EXPECT_TRUE(tab.captureBox()->isEnabled());
        EXPECT_EQ(tab.previewKeyboard()->keyCornerRadius(), 5.0);
        EXPECT_EQ(tab.previewKeyboard()->frameCornerRadius(), 14.0);
    }
}

// A note that changes once the page is laid out gets all the lines it needs: its card grows, and
// shrinks back with a shorter note.
TEST(VisualizerTabTest, TheStatusCardFollowsItsNote) {
    SettingsFixture fixture;
    fixture.settings.setEnableVisualizer(true);
    SettingsView view(fixture.settings, fixture.permissions);
    fixture.settings.setRequestedSettingsTab(SettingsTab::visualizer);
    view.show();
    QApplication::processEvents();
    VisualizerTab& tab = *view.visualizerTab();
    SettingsText& note = *tab.note();
    const QWidget& card = *note.parentWidget();
    const int oneLine = note.heightForWidth(note.width());
    const int cardHeight = card.height();

    tab.setOverlayAvailable(false);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    ASSERT_GT(note.heightForWidth(note.width()), oneLine) << "the note fits one line here";
    EXPECT_GE(note.height(), note.heightForWidth(note.width()));
    EXPECT_LE(note.geometry().bottom() + 1 + GlassCard::padding, card.height());

    tab.setOverlayAvailable(true);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(note.height(), oneLine);
    EXPECT_EQ(card.height(), cardHeight);
}

// The pickers write the settings, and the preview keyboard takes a new theme at once, with or
// without the overlay.
TEST(VisualizerTabTest, PickersWriteTheSettingsAndThePreviewFollowsTheTheme) {
    SettingsFixture fixture(true);
    fixture.settings.setEnableVisualizer(true);
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    VisualizerTab& tab = *view.visualizerTab();
    emit tab.themePicker()->selectionAssigned(VisualizerTheme::sakura);
    EXPECT_EQ(fixture.settings.visualizerTheme(), VisualizerTheme::sakura);
    EXPECT_EQ(tab.previewKeyboard()->theme(), VisualizerTheme::sakura);
    EXPECT_EQ(tab.themePicker()->selection(), VisualizerTheme::sakura);
    emit tab.positionPicker()->selectionAssigned(VisualizerPosition::topLeft);
    EXPECT_EQ(fixture.settings.visualizerPosition(), VisualizerPosition::topLeft);
    EXPECT_EQ(tab.positionPicker()->selection(), VisualizerPosition::topLeft);

    fixture.settings.setEnableVisualizer(false);
    fixture.settings.setVisualizerTheme(VisualizerTheme::arctic);
    EXPECT_EQ(tab.previewKeyboard()->theme(), VisualizerTheme::arctic);
}

class PreviewBoxTest : public testing::Test {
protected:
    PreviewBoxTest() : view(fixture.settings, fixture.permissions) {
        view.show();
        view.activateWindow();
        QApplication::processEvents();
        box().setFocus();
        QApplication::processEvents();
    }

    VisualizerPreviewKeyCaptureView& box() { return *view.visualizerTab()->captureBox(); }

    // Sends the keys and returns the held set once the reports have arrived.
    KeyCodeSet after(const std::function<void()>& keys) {
        keys();
        QApplication::processEvents();
        return view.previewPressedKeyCodes();
    }

    SettingsFixture fixture{false};
    SettingsView view;
};

TEST_F(PreviewBoxTest, KeysLightWhileHeldThroughTheOneKeyTable) {
    EXPECT_EQ(after([&] { sendKey(box(), true, xA); }), KeyCodeSet{Key::a});
    EXPECT_TRUE(view.visualizerTab()->previewKeyboard()->isKeyPressed(Key::a));
    // A held key repeats as release-and-press pairs: the key stays lit throughout.
    sendKey(box(), false, xA, 0, true);
    EXPECT_EQ(view.previewPressedKeyCodes(), KeyCodeSet{Key::a});
    EXPECT_EQ(after([&] { sendKey(box(), true, xA, 0, true); }), KeyCodeSet{Key::a});
    EXPECT_EQ(after([&] { sendKey(box(), false, xA); }), KeyCodeSet{});
    EXPECT_FALSE(view.visualizerTab()->previewKeyboard()->isKeyPressed(Key::a));
    // A report lands after the event has been handled, not during it.
    sendKey(box(), true, xA);
    EXPECT_EQ(view.previewPressedKeyCodes(), KeyCodeSet{});
    QApplication::processEvents();
    EXPECT_EQ(view.previewPressedKeyCodes(), KeyCodeSet{Key::a});
    // Events without a keycode, or with one that no key stands for, change nothing.
    EXPECT_EQ(after([&] {
                  sendKey(box(), true, 0);
                  sendKey(box(), true, 3);
              }),
              KeyCodeSet{Key::a});
}

// Shift lights on press and goes dark on release. With both held, releasing one keeps it lit
// (Shift is still down); releasing the other then darkens only that one.
TEST_F(PreviewBoxTest, ModifierKeysFollowTheirModifier) {
    struct Step {
        bool down;
        quint32 keycode;
        KeyCodeSet held;
    };
    const Step steps[] = {
        {true, xLeftShift, {Key::shift}},
        {false, xLeftShift, {}},
        {true, xLeftShift, {Key::shift}},
        {true, xRightShift, {Key::shift, Key::rightShift}},
        {false, xLeftShift, {Key::shift, Key::rightShift}},
        {false, xRightShift, {Key::shift}},
        {true, xLeftShift, {Key::shift}},
        {false, xLeftShift, {}},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++number);
        EXPECT_EQ(after([&] { sendKey(box(), step.down, step.keycode); }), step.held);
    }
}

// Caps Lock is lit while the lock is on: from the press that locks it to the press that
// unlocks it.
TEST_F(PreviewBoxTest, CapsLockIsLitWhileTheLockIsOn) {
    EXPECT_EQ(after([&] { sendKey(box(), true, xCapsLock, 0); }), KeyCodeSet{Key::capsLock});
    EXPECT_EQ(after([&] { sendKey(box(), false, xCapsLock, xLockMask); }),
              KeyCodeSet{Key::capsLock});
    EXPECT_EQ(after([&] { sendKey(box(), true, xA, xLockMask); }),
              (KeyCodeSet{Key::a, Key::capsLock}));
    EXPECT_EQ(after([&] { sendKey(box(), false, xA, xLockMask); }), KeyCodeSet{Key::capsLock});
    EXPECT_EQ(after([&] { sendKey(box(), true, xCapsLock, xLockMask); }), KeyCodeSet{});
    EXPECT_EQ(after([&] { sendKey(box(), false, xCapsLock, xLockMask); }), KeyCodeSet{});
}

// The box shows the focus at once and the page hears of it a turn later; a key held when the
// focus leaves stays lit, and Tab is a key like any other.
TEST_F(PreviewBoxTest, FocusLookAndKeysKeptWhenTheFocusLeaves) {
    ASSERT_TRUE(box().hasFocus());
    EXPECT_TRUE(box().showsFocusedAppearance());
    EXPECT_EQ(box().title(), QStringLiteral("Typing test active"));
    EXPECT_EQ(box().currentBorderWidth(), 2.0);
    EXPECT_EQ(box().currentBorderColor(), Palette::current().accent);
    EXPECT_TRUE(view.previewCaptureFocused());

    EXPECT_EQ(after([&] { sendKey(box(), true, xA); }), KeyCodeSet{Key::a});
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, 23, 0, 0);
    QApplication::sendEvent(&box(), &tab);
    EXPECT_TRUE(box().hasFocus());

    auto* elsewhere = new QLineEdit(&view);
    elsewhere->show();
    elsewhere->setFocus();
    EXPECT_FALSE(box().showsFocusedAppearance());
    EXPECT_TRUE(view.previewCaptureFocused()); // not yet
    QApplication::processEvents();
    EXPECT_FALSE(view.previewCaptureFocused());
    EXPECT_EQ(box().title(), QStringLiteral("Click to test typing"));
    EXPECT_EQ(box().currentBorderWidth(), 1.0);
    EXPECT_EQ(box().currentBorderColor(), Palette::current().separator);
    EXPECT_EQ(view.previewPressedKeyCodes(), (KeyCodeSet{Key::a, Key::tab}));
}

// The preview keyboard sits on its card: around the case, the card shows through.
TEST(VisualizerTabTest, TheCardShowsAroundThePreviewKeyboard) {
    SettingsFixture fixture;
    SettingsView view(fixture.settings, fixture.permissions);
    fixture.settings.setRequestedSettingsTab(SettingsTab::visualizer);
    view.show();
    QApplication::processEvents();
    KeyboardVisualizerView& keyboard = *view.visualizerTab()->previewKeyboard();
    QWidget& card = *keyboard.parentWidget()->parentWidget();
    ASSERT_NE(qobject_cast<GlassCard*>(&card), nullptr);
    const QImage image = renderWidget(card, 2.0, Palette::current().windowBackground);
    const auto at = [&](QPoint point) {
        return pixelAt(image, keyboard.mapTo(&card, point));
    };
    // A corner of the keyboard's margin, far from the case and its shadow, and the card just
    // beside the keyboard.
    EXPECT_EQ(at(QPoint(2, 2)), at(QPoint(-4, 2)));
}

} // namespace
