// Adding a sound pack from an archive in the settings window on a real X server: the button and
// its menu clicked with xdotool, the desktop's file chooser answered through its Qt interface.
#include "Core/SharedInstance.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SoundTab.h"
#include "SettingsFixture.h"
#include "Sound/SoundPackLibrary.h"
#include "UI/GlassButton.h"
#include "support/EventLoop.h"
#include "support/SoundPackFixture.h"

#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool clickAt(QWidget& widget, QPoint point) {
    const QPoint global = widget.mapToGlobal(point);
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                              QString::number(global.x()), QString::number(global.y()),
                              QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

TEST(SoundPackImportWindowTest, AnArchiveChosenInTheSoundTabBecomesTheChosenPack) {
    SettingsFixture fixture(true);
    TemporaryDirectory home;
    const fs::path packs = home.path() / "packs";
    SoundPackLibrary library(packs);
    SharedInstance<SoundPackLibrary>::Registration registration(library);

    // A community pack of one sliced file, wrapped in a folder inside a zip.
    const fs::path made = home.path() / "made";
    SoundPackFixture::writeToneSequence(made / "all.wav", {400.0, 800.0}, 0.1);
    SoundPackFixture::writeText(made / "config.json",
                                R"({"name": "Zipped Board", "key_define_type": "single",
                                    "sound": "all.wav", "defines": {"30": [0, 100], "57": [100, 100]}})");
    const fs::path zip = home.path() / "zipped-board.zip";
    SoundPackFixture::writeArchive(zip, SoundPackFixture::ArchiveFormat::zip,
                                   SoundPackFixture::entriesOf(made, "Zipped Board/"));
    const fs::path broken = home.path() / "broken.tar.gz";
    SoundPackFixture::writeArchive(
        broken, SoundPackFixture::ArchiveFormat::tarGz,
        {{"config.json", SoundPackFixture::Entry::Type::file, "{", 0, {}}});

    SettingsWindow window;
    fixture.settings.setRequestedSettingsTab(SettingsTab::sound);
    window.show();
    ASSERT_TRUE(runEventsUntil([&] { return window.windowHandle()->isExposed(); }));
    SoundTab& tab = *window.view()->soundTab();
    ASSERT_EQ(window.view()->selectedTab(), SettingsTab::sound);
    ASSERT_TRUE(tab.soundPackRows().empty());

    // Add Sound Pack… → Archive → the chooser → the file.
    const auto chooseArchive = [&](const fs::path& archive) {
        GlassButton& add = *tab.addSoundPackButton();
        // Scrolled just far enough to click it, as a user does: nothing below it shows.
        tab.ensureWidgetVisible(&add, 0, 0);
        runEventsFor(100ms);
        ASSERT_TRUE(clickAt(add, add.rect().center()));
        QMenu& menu = *tab.addSoundPackMenu();
        ASSERT_TRUE(runEventsUntil([&] { return menu.isVisible(); }));
        runEventsFor(100ms);
        QAction* fromArchive = menu.actions().at(0);
        ASSERT_EQ(fromArchive->text(), "Archive (.zip, .tar.gz)…");
        ASSERT_TRUE(clickAt(menu, menu.actionGeometry(fromArchive).center()));
        ASSERT_TRUE(runEventsUntil(
            [&] { return tab.fileChooser() != nullptr && tab.fileChooser()->isVisible(); }));
        QFileDialog& chooser = *tab.fileChooser();
        EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile);
        chooser.selectFile(QString::fromStdString(archive.string()));
        static_cast<QDialog&>(chooser).accept(); // the "Open" button
        ASSERT_TRUE(runEventsUntil([&] { return !library.isImporting(); }, 20s));
        runEventsFor(50ms);
    };

    chooseArchive(zip);
    ASSERT_EQ(tab.soundPackRows().size(), 1u);
    const SoundPackRow& row = *tab.soundPackRows().front();
    EXPECT_EQ(row.text(), "Zipped Board");
    EXPECT_TRUE(row.isSelected());
    EXPECT_EQ(fixture.settings.selectedSoundPack(), "Zipped Board");
    EXPECT_TRUE(fs::is_regular_file(packs / "Zipped Board" / "all.wav"));
    EXPECT_TRUE(tab.soundPackErrorNote()->isHidden());
    EXPECT_FALSE(tab.addSoundPackButton()->isBusy());

    const auto before = SoundPackFixture::tree(packs);
    chooseArchive(broken);
    EXPECT_FALSE(tab.soundPackErrorNote()->isHidden());
    EXPECT_EQ(tab.soundPackErrorNote()->text(),
              "Could not add “broken.tar.gz”. “config.json” is not valid JSON: unterminated "
              "object at character 1.");
    EXPECT_EQ(SoundPackFixture::tree(packs), before);
    EXPECT_EQ(fixture.settings.selectedSoundPack(), "Zipped Board");
    // The reason, below the button, is scrolled into sight.
    const QWidget& note = *tab.soundPackErrorNote();
    const QRect shown(note.mapTo(tab.viewport(), QPoint(0, 0)), note.size());
    EXPECT_TRUE(runEventsUntil([&] {
        return tab.viewport()->rect().contains(
            QRect(note.mapTo(tab.viewport(), QPoint(0, 0)), note.size()));
    })) << "the reason is out of sight, at "
        << shown.y() << " of " << tab.viewport()->height();
}

} // namespace
