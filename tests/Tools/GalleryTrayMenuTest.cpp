#include "support/TemporaryDirectory.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The tray menu grabbed open from a real tray (the tool starts trayer on the test's Xvfb): four
// pictures, the dark ones darker than the light ones, each taller than a bare tray.
TEST(GalleryTrayMenuTest, GrabsTheOpenMenuInBothSchemes) {
    TemporaryDirectory folder;
    const QString out = QString::fromStdString(folder.path().string());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No StatusNotifier host from the machine's bus: the icon goes to the XEmbed tray.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + out + "/no-bus");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TASTOLINO_GALLERY_PROGRAM), {"--tray-menu", out});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    double lightness[2] = {0, 0};
    for (const char* name : {"tray-menu", "tray-menu-visualizer"}) {
        for (int dark = 0; dark < 2; ++dark) {
            const QString file = out + "/" + name + (dark ? "-dark.png" : "-light.png");
            SCOPED_TRACE(file.toStdString());
            const QImage image(file);
            ASSERT_FALSE(image.isNull());
            EXPECT_GT(image.height(), 300) << "the menu and a submenu are open";
            // The submenu, on the left: mostly its background.
            double sum = 0;
            int count = 0;
            for (int y = 40; y < image.height() - 20; y += 3) {
                for (int x = 30; x < image.width() / 2; x += 3) {
                    sum += image.pixelColor(x, y).lightnessF();
                    ++count;
                }
            }
            lightness[dark] += sum / count;
        }
    }
    EXPECT_GT(lightness[0], lightness[1] + 1.0) << lightness[0] << " " << lightness[1];
}

} // namespace
