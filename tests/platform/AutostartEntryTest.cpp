#include "platform/autostart/AutostartEntry.h"
#include "support/TemporaryDirectory.h"
#include "support/UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Program paths as people have them: spaces, quotes, dollar signs, percent signs, backslashes.
TEST(AutostartEntry, ExecValuesRoundTrip) {
    const QString programs[] = {
        "/usr/bin/tastolino",
        "/home/ana/Applications/Tastolino-0.1.0-x86_64.AppImage",
        "/home/ana/My Apps/Tastolino.AppImage",
        "/home/o'brien/$HOME/100%/back\\slash/\"quoted\"/tick`",
    };
    for (const auto& program : programs) {
        const QString exec = AutostartEntry::execValue(program);
        EXPECT_EQ(AutostartEntry::programOfExecValue(exec), program) << exec.toStdString();
        EXPECT_FALSE(exec.contains('\n'));
    }
    EXPECT_EQ(AutostartEntry::execValue("/usr/bin/tastolino"), "/usr/bin/tastolino");
    EXPECT_EQ(AutostartEntry::execValue("/a b/t"), "\"/a b/t\"");
    EXPECT_EQ(AutostartEntry::programOfExecValue("\"/unterminated"), "");
    // What follows the program, however it was quoted.
    EXPECT_EQ(AutostartEntry::argumentsOfExecValue("\"/a b/t\" --autostart"),
              QStringList{"--autostart"});
    EXPECT_EQ(AutostartEntry::argumentsOfExecValue("/usr/bin/t  -x --autostart"),
              (QStringList{"-x", "--autostart"}));
    EXPECT_EQ(AutostartEntry::argumentsOfExecValue("/usr/bin/t"), QStringList{});
}

TEST(AutostartEntry, EnabledOnlyWhenItStartsThisProgramAndIsNotHidden) {
    TemporaryDirectory directory;
    const QString path =
        QString::fromStdString((directory.path() / "autostart/t.desktop").string());
    const QString program = "/opt/Tastolino/bin/tastolino";
    AutostartEntry entry(path);
    EXPECT_FALSE(entry.isEnabled(program));

    ASSERT_EQ(entry.enable(program), std::nullopt);
    EXPECT_TRUE(entry.isEnabled(program));
    EXPECT_TRUE(entry.passesLaunchArgument());
    EXPECT_FALSE(entry.isEnabled("/usr/bin/tastolino")) << "another copy";

    struct Case {
        const char* name;
        QByteArray contents;
        bool enabled;
    };
    const Case cases[] = {
        {"hidden by the desktop", "[Desktop Entry]\nExec=" + program.toUtf8() + "\nHidden=true\n",
         false},
        {"hidden, other case", "[Desktop Entry]\nExec=" + program.toUtf8() + "\nHidden=True\n",
         false},
        {"switched off in GNOME",
         "[Desktop Entry]\nExec=" + program.toUtf8() + "\nX-GNOME-Autostart-enabled=false\n",
         false},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/other --flag\n", false},
        {"no Exec", "[Desktop Entry]\nName=Tastolino\n", false},
        {"Exec in another group",
         "[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=" + program.toUtf8() + "\n", false},
        {"with arguments", "[Desktop Entry]\nExec=" + program.toUtf8() + " --quiet\n", true},
        {"an older entry, without the launch argument",
         "[Desktop Entry]\nExec=" + program.toUtf8() + "\n", true},
        {"garbage", "\xff\xfe\x00 not a desktop entry", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(path, c.contents);
        EXPECT_EQ(entry.isEnabled(program), c.enabled);
    }

    // Switching it on replaces whatever was there; off removes it; off again is no error.
    ASSERT_EQ(entry.enable(program), std::nullopt);
    EXPECT_TRUE(entry.isEnabled(program));
    ASSERT_EQ(entry.disable(), std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(entry.disable(), std::nullopt);
}

// Something else in the entry's place: a FIFO once hung the settings window in open() for good.
TEST(AutostartEntry, AFifoOrHugeFileInItsPlaceIsNotReadAndNeverHangs) {
    TemporaryDirectory directory;
    const QString path = QString::fromStdString((directory.path() / "tastolino.desktop").string());
    const QString program = "/usr/bin/tastolino";
    const QByteArray entryText = "[Desktop Entry]\nExec=" + program.toUtf8() + "\n";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0);
         }},
        {"a link to /dev/zero",
         [&] {
             ASSERT_TRUE(QFile::link("/dev/zero", path));
         }},
        {"an entry padded past 64 KiB",
         [&] {
             writeRaw(path, entryText + "#" + QByteArray(64 * 1024, 'x') + "\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make();
        auto reading =
            std::async(std::launch::async, [&] { return AutostartEntry(path).isEnabled(program); });
        if (reading.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            // Let the stuck reader go before failing.
            const int writer = ::open(QFile::encodeName(path), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            FAIL() << "reading the entry blocked";
        }
        EXPECT_FALSE(reading.get());
    }
}

// The entry names a program run at every login: with umask 000 it came out world-writable.
TEST(AutostartEntry, FolderAndEntryModesDoNotFollowTheUmask) {
    TemporaryDirectory directory;
    const auto folder = directory.path() / "config" / "autostart";
    const QString path = QString::fromStdString((folder / "tastolino.desktop").string());
    const mode_t previous = ::umask(0);
    const auto enabling = AutostartEntry(path).enable("/usr/bin/tastolino");
    ::umask(previous);
    ASSERT_EQ(enabling, std::nullopt);
    const auto mode = [](const std::filesystem::path& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFu;
    };
    EXPECT_EQ(mode(directory.path() / "config"), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(path.toStdString()), 0644u);
}

// A folder the program may not write: the failure comes back with the system's reason, and what
// was there stays.
TEST(AutostartEntry, AFolderItCannotWriteGivesTheSystemsReason) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "autostart").string());
    const QString path = folder + "/tastolino.desktop";
    writeRaw(path, "[Desktop Entry]\nExec=/usr/bin/other\n");
    UnwritableFolder readOnly(folder);
    if (!readOnly.locked()) {
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    AutostartEntry entry(path);
    const auto enabling = entry.enable("/usr/bin/tastolino");
    ASSERT_TRUE(enabling.has_value());
    EXPECT_FALSE(enabling->isEmpty());
    const auto disabling = entry.disable();
    ASSERT_TRUE(disabling.has_value());
    EXPECT_FALSE(disabling->isEmpty());
    readOnly.unlock();
    EXPECT_FALSE(entry.isEnabled("/usr/bin/tastolino"));
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
