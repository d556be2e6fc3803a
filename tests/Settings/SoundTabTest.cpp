#include "Settings/SoundTab.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSection.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/SoundOutputRow.h"
#include "Settings/SoundPackRemovalDialog.h"
#include "SettingsFixture.h"
#include "Sound/SoundPackLibrary.h"
#include "UI/GlassButton.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "support/SoundPackFixture.h"
#include "support/WidgetPixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Access × sound: which controls take input, what fades, which note shows.
TEST(SoundTabTest, ControlsNoteAndDimmingFollowAccessAndSound) {
    struct Case {
        bool access;
        bool sound;
        bool toggleEnabled;
        bool controlsEnabled;
        QString note; // empty: none shown
    };
    const std::vector<Case> cases = {
        {false, true, false, false,
         QStringLiteral("Input Access permission is required to play keyboard sounds.")},
        {false, false, false, false,
         QStringLiteral("Input Access permission is required to play keyboard sounds.")},
        {true, false, true, false,
         QStringLiteral("Off — no switch sounds while typing. Turn on in General or here.")},
        {true, true, true, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "access " << c.access << ", sound " << c.sound);
        SettingsFixture fixture(c.access);
        fixture.settings.setEnableSound(c.sound);
        SettingsView view(fixture.settings, fixture.permissions);
        view.show();
        QApplication::processEvents();
        SoundTab& tab = *view.soundTab();

        EXPECT_EQ(view.soundControlsEnabled(), c.controlsEnabled);
        EXPECT_EQ(tab.enabledToggle()->isEnabled(), c.toggleEnabled);
        EXPECT_EQ(tab.enabledToggle()->isChecked(), c.sound);
        EXPECT_EQ(tab.volumeSlider()->isEnabled(), c.controlsEnabled);
        EXPECT_EQ(tab.spatialToggle()->isEnabled(), c.controlsEnabled);
        const double opacity = c.controlsEnabled ? 1.0 : SoundTab::dimmedOpacity;
        EXPECT_DOUBLE_EQ(SoundTab::opacityOf(tab.volumeRow()), opacity);
        EXPECT_DOUBLE_EQ(SoundTab::opacityOf(tab.spatialSection()), opacity);
        // Where the sound goes fades with its volume.
        EXPECT_DOUBLE_EQ(SoundTab::opacityOf(tab.outputRow()), opacity);
        EXPECT_EQ(tab.outputRow()->isEnabled(), c.controlsEnabled);
        EXPECT_EQ(!tab.note()->isHidden(), !c.note.isEmpty());
        if (!c.note.isEmpty()) {
            EXPECT_EQ(tab.note()->text(), c.note);
        }
        // The profile list never is disabled.
        for (const SwitchProfileRow* row : tab.profileRows()) {
            EXPECT_TRUE(row->isEnabled());
        }
    }
}

// A change elsewhere (the menu, a hot key, the permission) reaches the page.
TEST(SoundTabTest, ThePageFollowsChangesMadeElsewhere) {
    SettingsFixture fixture(true);
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    SoundTab& tab = *view.soundTab();
    fixture.settings.setEnableSound(false);
    EXPECT_FALSE(tab.enabledToggle()->isChecked());
    EXPECT_FALSE(tab.volumeSlider()->isEnabled());
    fixture.settings.setEnableSound(true);
    EXPECT_TRUE(tab.volumeSlider()->isEnabled());
    fixture.setAccess(false);
    EXPECT_FALSE(tab.volumeSlider()->isEnabled());
    EXPECT_FALSE(tab.enabledToggle()->isEnabled());
    fixture.settings.setOutputVolume(0.4);
    EXPECT_EQ(tab.volumeSlider()->value(), 400);
    EXPECT_EQ(tab.volumePercent()->text(), QStringLiteral("40%"));
}

TEST(SoundTabTest, PercentageIsTheTruncatedProduct) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "100%"}, {0.0, "0%"}, {0.999, "99%"}, {0.29, "28%"}, {0.756, "75%"}, {0.5, "50%"},
    };
    for (const auto& [volume, text] : cases) {
        EXPECT_EQ(SoundTab::percentText(volume), QString::fromLatin1(text)) << volume;
    }
}

// Dragging assigns every value the slider passes, and the percentage moves with it.
TEST(SoundTabTest, EverySliderPositionIsAssigned) {
    SettingsFixture fixture(true);
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    SoundTab& tab = *view.soundTab();
    std::vector<double> assigned;
    QObject::connect(&fixture.settings, &AppSettings::outputVolumeWillChange,
                     [&](double value) { assigned.push_back(value); });
    tab.volumeSlider()->setSliderDown(true);
    for (int position = 1000; position >= 990; --position) {
        tab.volumeSlider()->setSliderPosition(position);
    }
    tab.volumeSlider()->setSliderPosition(290);
    tab.volumeSlider()->setSliderDown(false);
    ASSERT_EQ(assigned.size(), 11u); // 1000 is where it was: no move, no assignment
    EXPECT_DOUBLE_EQ(assigned.front(), 0.999);
    EXPECT_DOUBLE_EQ(assigned.back(), 0.29);
    EXPECT_DOUBLE_EQ(fixture.settings.outputVolume(), 0.29);
    EXPECT_EQ(tab.volumePercent()->text(), QStringLiteral("28%"));
}

// Exactly one check mark in the whole list; a click anywhere on a row chooses its profile, also
// without access and with sound off, and also the one already chosen.
TEST(SoundTabTest, ProfileRowsChooseTheProfileAlways) {
    SettingsFixture fixture(false);
    fixture.settings.setEnableSound(false);
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    SoundTab& tab = *view.soundTab();
    ASSERT_EQ(tab.profileRows().size(), SoundProfileID::count);

    auto selectedRows = [&] {
        std::vector<SoundProfileID> selected;
        for (const SwitchProfileRow* row : tab.profileRows()) {
            if (row->isSelected()) {
                selected.push_back(row->profile());
            }
        }
        return selected;
    };
    EXPECT_EQ(selectedRows(), std::vector<SoundProfileID>{fixture.settings.selectedProfile()});

    int assignments = 0;
    QObject::connect(&fixture.settings, &AppSettings::selectedProfileWillChange,
                     [&](SoundProfileID) { ++assignments; });
    SwitchProfileRow* last = tab.profileRows().back();
    // The empty middle of the row, between the name and the trailing edge.
    click(*last, QPointF(last->width() * 0.75, last->height() / 2.0));
    EXPECT_EQ(fixture.settings.selectedProfile(), last->profile());
    EXPECT_EQ(selectedRows(), std::vector<SoundProfileID>{last->profile()});
    click(*last, QPointF(last->width() * 0.75, last->height() / 2.0));
    EXPECT_EQ(assignments, 2);

    // Chosen elsewhere, the mark moves.
    fixture.settings.cycleToNextProfile();
    EXPECT_EQ(selectedRows(), std::vector<SoundProfileID>{fixture.settings.selectedProfile()});
}

// The faded Spatial Audio section takes no clicks, on its toggle or its text.
TEST(SoundTabTest, TheDimmedSpatialSectionIgnoresClicks) {
    SettingsFixture fixture(true);
    fixture.settings.setEnableSound(false);
    fixture.settings.setEnableSpatialAudio(true);
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    SoundTab& tab = *view.soundTab();
    int assignments = 0;
    QObject::connect(&fixture.settings, &AppSettings::enableSpatialAudioWillChange,
                     [&](bool) { ++assignments; });
    QCheckBox& toggle = *tab.spatialToggle();
    click(toggle, QPointF(8, toggle.height() / 2.0));
    for (QWidget* element : tab.spatialSection()->card()->content()) {
        click(*element, QPointF(element->width() / 2.0, element->height() / 2.0));
    }
    EXPECT_EQ(assignments, 0);
    EXPECT_TRUE(fixture.settings.enableSpatialAudio());

    // With sound on, the same click switches it.
    fixture.settings.setEnableSound(true);
    click(toggle, QPointF(8, toggle.height() / 2.0));
    EXPECT_FALSE(fixture.settings.enableSpatialAudio());
}

// The packs end the list: a row each, chosen like a profile (one check mark in the whole list),
// removed after asking, and a chosen pack that is gone says so while the built-in profile plays.
TEST(SoundTabTest, SoundPacksAreChosenRemovedAndMissedLikeProfiles) {
    SettingsFixture fixture(true);
    TemporaryDirectory packs;
    SoundPackFixture::writeOurPack(packs.path() / "beta", 500.0, "Beta");
    SoundPackFixture::writeOurPack(packs.path() / "alpha", 700.0, "Alpha");
    SoundPackLibrary library(packs.path());
    fixture.settings.setSelectedProfile(SoundProfileID::oreo);
    SettingsView view(fixture.settings, fixture.permissions, &library);
    view.show();
    SoundTab& tab = *view.soundTab();

    auto marks = [&] {
        std::vector<QString> marked;
        for (const SwitchProfileRow* row : tab.profileRows()) {
            if (row->isSelected()) {
                marked.push_back(QString::fromUtf8(row->profile().rawValue().data()));
            }
        }
        for (const SoundPackRow* row : tab.soundPackRows()) {
            if (row->isSelected()) {
                marked.push_back(row->packID());
            }
        }
        return marked;
    };
    ASSERT_EQ(tab.soundPackRows().size(), 2u);
    EXPECT_EQ(tab.soundPackRows()[0]->text(), "Alpha");
    EXPECT_EQ(tab.soundPackRows()[1]->text(), "Beta");
    EXPECT_EQ(marks(), std::vector<QString>{"oreo"});
    EXPECT_TRUE(tab.soundPackFallbackNote()->isHidden());

    SoundPackRow& beta = *tab.soundPackRows()[1];
    click(beta, QPointF(beta.width() * 0.5, beta.height() / 2.0));
    EXPECT_EQ(fixture.settings.selectedSoundPack(), "beta");
    EXPECT_EQ(fixture.settings.selectedProfile(), SoundProfileID::oreo);
    EXPECT_EQ(marks(), std::vector<QString>{"beta"});

    // Asked, and answered no: nothing happens.
    std::vector<QString> asked;
    bool answer = false;
    tab.setRemoveConfirmation([&](const QString& name) {
        asked.push_back(name);
        return answer;
    });
    beta.removeButton()->click();
    EXPECT_EQ(asked, std::vector<QString>{"Beta"});
    EXPECT_TRUE(std::filesystem::exists(packs.path() / "beta"));
    EXPECT_EQ(fixture.settings.selectedSoundPack(), "beta");
    answer = true;
    beta.removeButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(packs.path() / "beta"));
    EXPECT_EQ(fixture.settings.selectedSoundPack(), "");
    ASSERT_EQ(tab.soundPackRows().size(), 1u);
    EXPECT_EQ(marks(), std::vector<QString>{"oreo"});
    EXPECT_TRUE(tab.soundPackFallbackNote()->isHidden());

    // Chosen, then gone from the folder (a pack removed by hand, or at start).
    fixture.settings.setSelectedSoundPack("alpha");
    std::filesystem::remove_all(packs.path() / "alpha");
    library.rescan();
    EXPECT_TRUE(tab.soundPackRows().empty());
    EXPECT_EQ(marks(), std::vector<QString>{"oreo"});
    EXPECT_FALSE(tab.soundPackFallbackNote()->isHidden());
    EXPECT_EQ(tab.soundPackFallbackNote()->text(),
              "The sound pack “alpha” is not in the packs folder any more; Oreo plays instead.");
    EXPECT_EQ(fixture.settings.selectedSoundPack(), "alpha") << "kept, in case it comes back";
}

// The lightness (0...1) of a picture, averaged over its pixels.
double meanLightness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += image.pixelColor(x, y).lightnessF();
        }
    }
    return sum / std::max(1, image.width() * image.height());
}

// In the dark scheme, what the packs' controls open is dark too: the menu of "Add Sound Pack…"
// and the question before a pack is deleted, which is the program's own window, wide enough for
// its title and for its text on one line.
TEST(SoundTabTest, TheAddMenuAndTheRemoveQuestionAreInTheProgramsDarkLook) {
    DesktopColorScheme::shared().setOverride(DesktopColorScheme::Scheme::dark);
    SettingsFixture fixture(true);
    TemporaryDirectory packs;
    SoundPackFixture::writeOurPack(packs.path() / "cream", 500.0, "Cream");
    SoundPackLibrary library(packs.path());
    SettingsView view(fixture.settings, fixture.permissions, &library);
    view.show();
    QApplication::processEvents();
    SoundTab& tab = *view.soundTab();

    QMenu& menu = *tab.addSoundPackMenu();
    EXPECT_LT(meanLightness(menu.grab().toImage()), 0.35) << "a light menu";

    // The page's own question, answered by Cancel.
    double questionLightness = -1;
    int questionWidth = 0;
    bool oneLine = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SoundPackRemovalDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "not the program's question";
            if (QWidget* other = QApplication::activeModalWidget()) {
                other->close();
            }
            return;
        }
        questionLightness = meanLightness(dialog->grab().toImage());
        questionWidth = dialog->width();
        const QLabel& question = *dialog->question();
        oneLine = question.height() < 2 * question.fontMetrics().lineSpacing();
        dialog->cancelButton()->click();
    });
    tab.soundPackRows().front()->removeButton()->click();
    EXPECT_TRUE(std::filesystem::exists(packs.path() / "cream")) << "Cancel removed the pack";
    EXPECT_LT(questionLightness, 0.35);
    EXPECT_GE(questionWidth,
              QFontMetrics(QApplication::font()).horizontalAdvance("Remove Sound Pack") + 200)
        << "too narrow for its title";
    EXPECT_TRUE(oneLine);
    DesktopColorScheme::shared().setOverride(std::nullopt);
}

} // namespace
