#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode;
    QString errors;
};

Outcome gallery(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(TASTOLINO_GALLERY_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Every piece in both schemes, each a readable picture, the two schemes drawn differently.
TEST(GalleryToolTest, DrawsEveryPieceInBothSchemes) {
    TemporaryDirectory folder;
    const QString out = QString::fromStdString(folder.path().string());
    const Outcome run = gallery({QStringLiteral("--out"), out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList pieces = {
        QStringLiteral("icons@1x"),
        QStringLiteral("icons@2x"),
        QStringLiteral("glass-card-single"),
        QStringLiteral("tab-bar-sound-badges-all"),
        QStringLiteral("tab-bar-narrow"),
        QStringLiteral("position-picker-followCursor"),
        QStringLiteral("position-picker-disabled"),
        QStringLiteral("position-picker-wayland"),
        QStringLiteral("theme-picker-sunset"),
        QStringLiteral("theme-picker-disabled"),
        QStringLiteral("theme-swatches-selected"),
        QStringLiteral("position-icons"),
        QStringLiteral("menu-images"),
        QStringLiteral("switch-swatches"),
        QStringLiteral("relocation-card-standalone"),
        QStringLiteral("relocation-card-embedded"),
        QStringLiteral("relocation-card-failed"),
        QStringLiteral("drag-prompt-compact"),
        QStringLiteral("general-tab-installed-access"),
        QStringLiteral("general-tab-installed-no-access"),
        QStringLiteral("general-tab-outside-applications"),
        QStringLiteral("general-tab-failed-move"),
        QStringLiteral("settings-general-access"),
        QStringLiteral("settings-sound-no-access"),
        QStringLiteral("settings-sound-output-menu"),
        QStringLiteral("settings-sound-output-no-server"),
        QStringLiteral("settings-visualizer-access-whole"),
        QStringLiteral("settings-preview-keys-held"),
        QStringLiteral("settings-visualizer-cannot-show"),
        QStringLiteral("settings-sound-packs-whole"),
        QStringLiteral("settings-sound-packs-gone-whole"),
        QStringLiteral("settings-general-unsaved"),
        QStringLiteral("onboarding-needs-relocation"),
        QStringLiteral("onboarding-without-access"),
        QStringLiteral("onboarding-with-access"),
        QStringLiteral("onboarding-without-access-no-tray"),
        QStringLiteral("onboarding-grant-without-agent"),
        QStringLiteral("grant-dialog"),
        QStringLiteral("grant-dialog-no-pkexec"),
        QStringLiteral("settings-sound-scrolling"),
        QStringLiteral("settings-keyboard-focus-profile-row"),
        QStringLiteral("settings-general-wayland-grant-failed-whole"),
    };
    for (const QString& piece : pieces) {
        SCOPED_TRACE(piece.toStdString());
        const QImage light(out + QStringLiteral("/light-") + piece + QStringLiteral(".png"));
        const QImage dark(out + QStringLiteral("/dark-") + piece + QStringLiteral(".png"));
        ASSERT_FALSE(light.isNull());
        ASSERT_FALSE(dark.isNull());
        EXPECT_EQ(light.size(), dark.size());
        EXPECT_NE(light, dark);
    }
    // A note changed on a page already shown is drawn once its card has made room for its lines:
    // the Visualizer page with a two-line note is taller than with a one-line note.
    const auto height = [&out](const char* name) {
        return QImage(out + QStringLiteral("/light-") + QLatin1String(name) + QStringLiteral(".png"))
            .height();
    };
    EXPECT_GT(height("settings-visualizer-cannot-show"), height("settings-preview-keys-held"));
    EXPECT_FALSE(QImage(out + QStringLiteral("/menubar-icon-on-panels.png")).isNull());
    EXPECT_FALSE(QImage(out + QStringLiteral("/app-icon-on-panels.png")).isNull());
    // 2 schemes × (39 pictures, 24 of the settings window, 11 of the install pieces and the
    // General page, 7 of the first-run window, 3 of the grant confirmation), and the two icon
    // sheets.
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 170);
}

TEST(GalleryToolTest, MistakesEndWithAMessageAndANonZeroExit) {
    for (const QStringList& arguments :
         {QStringList{},
          QStringList{QStringLiteral("--out"), QStringLiteral("/tmp/x"), QStringLiteral("--scheme"),
                      QStringLiteral("sepia")},
          QStringList{QStringLiteral("--out"), QStringLiteral("/proc/not-writable")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome run = gallery(arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("tastolino-gallery")))
            << run.errors.toStdString();
    }
}

} // namespace
