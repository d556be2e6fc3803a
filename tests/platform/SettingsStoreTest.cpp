#include "platform/store/SettingsStore.h"
#include "support/TemporaryDirectory.h"
#include "support/UnwritableFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

QString filePath(const TemporaryDirectory& directory) {
    return QString::fromStdString((directory.path() / "config" / "settings.json").string());
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SettingsStore, TypesDefaultsAndBooleanReads) {
    TemporaryDirectory directory;
    SettingsStore store(filePath(directory));
    store.registerDefaults({{"flag", true}, {"volume", 1.0}});
    EXPECT_EQ(store.object("flag"), QJsonValue(true));
    EXPECT_TRUE(store.object("missing").isUndefined());
    EXPECT_FALSE(store.contains("flag"));

    store.setBool("flag", false);
    store.setDouble("number", 0.0);
    store.setString("text", "yes");
    EXPECT_EQ(store.object("flag"), QJsonValue(false));
    EXPECT_FALSE(store.boolValue("flag"));
    EXPECT_FALSE(store.boolValue("number"));
    EXPECT_TRUE(store.boolValue("text"));
    EXPECT_FALSE(store.boolValue("missing"));
    EXPECT_TRUE(store.object("number").isDouble());

    // Registered defaults are never written to the file.
    store.flush();
    SettingsStore reread(filePath(directory));
    EXPECT_TRUE(reread.object("volume").isUndefined());
    EXPECT_EQ(reread.object("flag"), QJsonValue(false));
    EXPECT_EQ(reread.object("text"), QJsonValue("yes"));
}

TEST(SettingsStore, UnreadableFileIsKeptAside) {
    const QByteArray cases[] = {"{\"zumvex.isEnabled\": tru", "[1, 2, 3]", "", "\xff\xfe garbage"};
    for (const auto& contents : cases) {
        TemporaryDirectory directory;
        const QString path = filePath(directory);
        writeRaw(path, contents);

        SettingsStore store(path);
        EXPECT_TRUE(store.object("zumvex.isEnabled").isUndefined());
        ASSERT_FALSE(store.setAsidePath().isEmpty()) << contents.constData();
        EXPECT_FALSE(QFile::exists(path));
        QFile aside(store.setAsidePath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), contents);

        // The next write makes a fresh file and leaves the kept copy alone.
        store.setBool("zumvex.isEnabled", false);
        EXPECT_TRUE(SettingsStore(path).setAsidePath().isEmpty());
        EXPECT_TRUE(QFile::exists(store.setAsidePath()));

        // A second broken file on the same second does not overwrite the first kept copy.
        writeRaw(path, "broken again");
        SettingsStore second(path);
        EXPECT_NE(second.setAsidePath(), store.setAsidePath());
        EXPECT_TRUE(QFile::exists(store.setAsidePath()));
    }
}

// What cannot be a settings file is not read: no hang on a FIFO, no endless read of a device, no
// huge file parsed on the main thread. Each is kept aside like a broken file.
TEST(SettingsStore, OnlyASmallRegularFileIsRead) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        bool keptAside;
    };
    const auto padded = [](qint64 size) {
        QByteArray json = "{\"zumvex.volume\": 0.5, \"pad\": \"";
        json.append(QByteArray(size - json.size() - 2, 'x'));
        json.append("\"}");
        return json;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path), 0600), 0); },
         true},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, true},
        {"one byte over 1 MiB",
         [&](const QString& path) { writeRaw(path, padded(SettingsStore::maximumFileSize + 1)); },
         true},
        {"exactly 1 MiB",
         [&](const QString& path) { writeRaw(path, padded(SettingsStore::maximumFileSize)); },
         false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TemporaryDirectory directory;
        const QString path = filePath(directory);
        QDir().mkpath(QFileInfo(path).absolutePath());
        entry.make(path);

        QElapsedTimer clock;
        clock.start();
        SettingsStore store(path);
        EXPECT_LT(clock.elapsed(), 1000);
        if (!entry.keptAside) {
            EXPECT_TRUE(store.setAsidePath().isEmpty());
            EXPECT_EQ(store.object("zumvex.volume"), QJsonValue(0.5));
            continue;
        }
        EXPECT_TRUE(store.object("zumvex.volume").isUndefined());
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        store.setBool("zumvex.isEnabled", true);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(SettingsStore(path).object("zumvex.isEnabled"), QJsonValue(true));
    }
}

// An unreadable file that cannot be moved aside at start (a read-only folder) is never written
// over: changes wait in memory until the folder is writable, and then the file is kept first.
TEST(SettingsStore, AnUnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    TemporaryDirectory directory;
    const QString path = filePath(directory);
    const QByteArray broken = "{\"zumvex.volume\": 0.3, oops";
    writeRaw(path, broken);
    const QString folder = QFileInfo(path).absolutePath();
    UnwritableFolder readOnly(folder);
    if (!readOnly.locked()) {
        GTEST_SKIP() << "cannot make a folder unwritable here (no chattr or no right to use it)";
    }

    SettingsStore store(path);
    EXPECT_TRUE(store.setAsidePath().isEmpty());
    store.setDouble("zumvex.volume", 0.8);
    EXPECT_FALSE(store.flush());
    readOnly.unlock();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
    file.close();

    // Writable again: the next write keeps the old file first, then writes the new one.
    store.setBool("zumvex.isEnabled", false);
    ASSERT_TRUE(store.flush());
    ASSERT_FALSE(store.setAsidePath().isEmpty());
    QFile aside(store.setAsidePath());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), broken);
    SettingsStore reread(path);
    EXPECT_EQ(reread.object("zumvex.volume"), QJsonValue(0.8));
    EXPECT_EQ(reread.object("zumvex.isEnabled"), QJsonValue(false));
}

// The settings are the user's alone whatever the umask: with umask 000 they came out
// world-writable.
TEST(SettingsStore, FoldersAndFileArePrivateWhateverTheUmask) {
    TemporaryDirectory directory;
    const QString path = QString::fromStdString(
        (directory.path() / "config" / "tastolino" / "settings.json").string());
    const mode_t previous = ::umask(0);
    {
        SettingsStore store(path);
        store.setBool("zumvex.isEnabled", true);
        EXPECT_TRUE(store.flush());
    }
    ::umask(previous);
    const auto mode = [](const std::filesystem::path& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFu;
    };
    EXPECT_EQ(mode(directory.path() / "config"), 0700u);
    EXPECT_EQ(mode(directory.path() / "config" / "tastolino"), 0700u);
    EXPECT_EQ(mode(path.toStdString()), 0600u);
}

// Settings kept behind a link whose target folder is missing: the link is still followed, but a
// change that cannot be saved is said once (not per change) and clears once saving works again.
TEST(SettingsStore, AChangeThatCannotBeSavedIsSaidOnceAndTheLinkIsKept) {
    TemporaryDirectory directory;
    const QString path = filePath(directory);
    const QString target =
        QString::fromStdString((directory.path() / "dotfiles" / "t.json").string());
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::link(target, path));

    SettingsStore store(path);
    QStringList announced;
    store.setSaveProblemHandler([&](const QString& problem) { announced << problem; });
    testing::internal::CaptureStderr();
    store.setDouble("zumvex.outputVolume", 0.3);
    store.setDouble("zumvex.outputVolume", 0.4);
    EXPECT_FALSE(store.flush());
    store.setBool("zumvex.isEnabled", false);
    EXPECT_FALSE(store.flush());
    const std::string said = testing::internal::GetCapturedStderr();

    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced[0].contains(path)) << announced[0].toStdString();
    EXPECT_EQ(store.saveProblem(), announced[0]);
    EXPECT_NE(said.find(path.toStdString()), std::string::npos) << said;
    EXPECT_EQ(said.find("Tastolino:"), said.rfind("Tastolino:")) << "said once: " << said;

    QDir().mkpath(QFileInfo(target).absolutePath());
    store.setDouble("zumvex.outputVolume", 0.5);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(store.saveProblem().isEmpty());
    ASSERT_EQ(announced.size(), 2);
    EXPECT_TRUE(announced[1].isEmpty());
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link stays";
    EXPECT_EQ(SettingsStore(target).object("zumvex.outputVolume"), QJsonValue(0.5));
    EXPECT_EQ(SettingsStore(target).object("zumvex.isEnabled"), QJsonValue(false));
}

TEST(SettingsStore, ARunOfChangesIsWrittenAtMostOnceAnIntervalAndTheLastValueLands) {
    TemporaryDirectory directory;
    const QString path = filePath(directory);
    const auto stored = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll()).object().value("volume").toDouble(-1)
                   : -1.0;
    };
    SettingsStore store(path);

    // A slider dragged for half a second, a value every 4 ms.
    QElapsedTimer clock;
    clock.start();
    double last = 0.0;
    for (int i = 0; clock.elapsed() < 500; ++i) {
        last = i / 1000.0;
        store.setDouble("volume", last);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(4);
    }
    // The drag ends with two quick values: the second always comes within the interval of the
    // previous write, however slow this machine was a moment ago.
    store.setDouble("volume", 0.998);
    last = 0.999;
    store.setDouble("volume", last);
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(store.writes(), 2);
    EXPECT_LE(store.writes(), elapsed / SettingsStore::writeInterval + 2);
    EXPECT_LT(stored(), last) << "the last value waits for the interval to end";

    QElapsedTimer wait;
    wait.start();
    while (store.hasPendingWrite() && wait.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(stored(), last);

    // A single change after a quiet moment is written at once; flush() writes a pending one.
    QThread::msleep(SettingsStore::writeInterval + 10);
    store.setDouble("volume", 0.25);
    EXPECT_EQ(stored(), 0.25);
    store.setDouble("volume", 0.5);
    EXPECT_EQ(stored(), 0.25);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(stored(), 0.5);

    // And the store's end writes what is pending.
    {
        SettingsStore ending(path);
        ending.setDouble("volume", 0.6);
        ending.setDouble("volume", 0.7);
    }
    EXPECT_EQ(stored(), 0.7);
}

// Runs in a child process: assigns values and writes them as fast as it can until killed.
TEST(SettingsStoreChild, DISABLED_WriteUntilKilled) {
    SettingsStore store(qEnvironmentVariable("TASTOLINO_STORE_UNDER_TEST"));
    for (int i = 0;; ++i) {
        store.setDouble("zumvex.outputVolume", (i % 100) / 100.0);
        store.setString("zumvex.selectedProfile", QString(200 + i % 50, QLatin1Char('x')));
        store.setBool("zumvex.isEnabled", i % 2 == 0);
        store.flush();
    }
}

TEST(SettingsStore, KilledWriterLeavesAWholeFile) {
    TemporaryDirectory directory;
    const QString path = filePath(directory);
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TASTOLINO_STORE_UNDER_TEST", path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests",
                     "--gtest_filter=SettingsStoreChild.DISABLED_WriteUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        QThread::msleep(40 + 13 * round);
        child.kill();
        child.waitForFinished();

        QFile file(path);
        if (!file.exists()) {
            continue; // killed before its first write
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "round " << round;
        EXPECT_TRUE(document.object().contains("zumvex.outputVolume"));
    }
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
