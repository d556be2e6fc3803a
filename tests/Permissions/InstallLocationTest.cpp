#include "Permissions/InstallLocation.h"
#include "support/TemporaryDirectory.h"
#include "support/UnwritableFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

const QString home = "/home/ana";

TEST(InstallLocation, WhereTheBundleLies) {
    struct Case {
        QString bundle;
        bool inApplications;
        bool development;
        bool needsRelocation;
        QString label;
        QString destination;
    };
    const Case cases[] = {
        {"/usr", true, false, false, "Applications", "/home/ana/Applications/usr"},
        {"/usr/bin/Tastolino.AppImage", true, false, false, "Applications",
         "/home/ana/Applications/Tastolino.AppImage"},
        {"/usr/local", true, false, false, "Applications", "/home/ana/Applications/local"},
        {"/opt/Tastolino", true, false, false, "Applications", "/home/ana/Applications/Tastolino"},
        {"/home/ana/Applications/Tastolino.AppImage", true, false, false, "Applications",
         "/home/ana/Applications/Tastolino.AppImage"},
        {"/home/ana/.local", true, false, false, "Applications", "/home/ana/Applications/.local"},
        {"/Applications/Tastolino.AppImage", true, false, false, "Applications",
         "/home/ana/Applications/Tastolino.AppImage"},
        {"/home/ana/ApplicationsOld/Tastolino.AppImage", false, false, true, "ApplicationsOld",
         "/home/ana/Applications/Tastolino.AppImage"},
        {"/home/ana/Downloads/Tastolino.AppImage", false, false, true, "Downloads",
         "/home/ana/Applications/Tastolino.AppImage"},
        {"/media/ana/Disk/Tastolino.AppImage", false, false, true, "Disk",
         "/home/ana/Applications/Tastolino.AppImage"},
        {"/home/ana/Library/Developer/DerivedData/App/Build/Products/Debug/X", false, true, false,
         "Debug", "/home/ana/Applications/X"},
        {"/home/ana/Developer/X", false, true, false, "Development", "/home/ana/Applications/X"},
        {"/home/ana/APPLICATIONS/X", false, false, true, "APPLICATIONS",
         "/home/ana/Applications/X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle.toStdString());
        EXPECT_EQ(InstallLocation::isInApplications(c.bundle, home), c.inApplications);
        EXPECT_EQ(InstallLocation::isDevelopmentBuild(c.bundle), c.development);
        EXPECT_EQ(InstallLocation::needsRelocation(c.bundle, home), c.needsRelocation);
        EXPECT_EQ(InstallLocation::displayLabel(c.bundle, home), c.label);
        EXPECT_EQ(InstallLocation::applicationsDestinationURL(c.bundle, home), c.destination);
    }

    // A CMake build tree is a development build, shown as "Debug".
    TemporaryDirectory tree;
    const QString build = QString::fromStdString(tree.path().string()) + "/build";
    QDir().mkpath(build);
    QFile(build + "/CMakeCache.txt").open(QIODevice::WriteOnly);
    EXPECT_TRUE(InstallLocation::isDevelopmentBuild(build));
    EXPECT_FALSE(InstallLocation::needsRelocation(build, home));
    EXPECT_EQ(InstallLocation::displayLabel(build, home), "Debug");
}

class InstallMove : public testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(directory.path().string());
        homeFolder = root + "/home";
        QDir().mkpath(homeFolder + "/Downloads");
        // The trash of this home, not the machine's.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (homeFolder + "/.local/share").toUtf8());
        bundle = homeFolder + "/Downloads/Tastolino";
        mark = root + "/launched";
        // An installation folder whose program leaves a mark when it runs.
        makeInstallation(bundle, "#!/bin/sh\necho \"$0\" > '" + mark.toUtf8() + "'\n");
    }

    // bin/tastolino (executable) and share/tastolino/: the shape of an installation.
    static void makeInstallation(const QString& folder, const QByteArray& program) {
        QDir().mkpath(folder + "/share/tastolino");
        QDir().mkpath(folder + "/bin");
        QFile script(folder + "/bin/tastolino");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(program);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    bool waitForMark() const {
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(mark) && clock.elapsed() < 5000) {
            QThread::msleep(20);
        }
        return QFile::exists(mark);
    }

    // Actions that only note what the move asked of this copy.
    InstallLocation::MoveActions recorder() {
        return {[this] { steps.push_back("release"); }, [this] { steps.push_back("reclaim"); },
                [this] {
                    steps.push_back("quit");
                }};
    }

    std::vector<std::string> steps;
    TemporaryDirectory directory;
    QString root;
    QString homeFolder;
    QString bundle;
    QString mark;
    QByteArray previousDataHome;
};

// An older copy in ~/Applications goes to the trash, the new one takes its place with its
// executable bit, the claim is handed over, the copy runs, and this one is asked to quit.
TEST_F(InstallMove, TrashesTheOldCopyCopiesLaunchesAndQuits) {
    const QString destination = homeFolder + "/Applications/Tastolino";
    makeInstallation(destination, "an older copy");

    const auto failure = InstallLocation::moveToApplications(bundle, homeFolder, recorder());
    ASSERT_EQ(failure, std::nullopt) << failure->toStdString();
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "quit"}));
    EXPECT_TRUE(QFileInfo(destination + "/bin/tastolino").isExecutable());
    EXPECT_TRUE(QFile::exists(bundle)) << "the old copy stays where it was";
    ASSERT_TRUE(waitForMark()) << "the new copy ran";
    EXPECT_EQ(read(mark).trimmed(), (destination + "/bin/tastolino").toUtf8());

    const QStringList trashed =
        QDir(homeFolder + "/.local/share/Trash/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(read(homeFolder + "/.local/share/Trash/files/" + trashed.front() + "/bin/tastolino"),
              "an older copy");
}

// A lone program unpacked into Downloads made Downloads the "installation folder": all of it was
// copied, and a folder of the user's that had its name in ~/Applications went to the trash. Only
// an installation folder or an AppImage is copied, and only an earlier copy of Tastolino is
// replaced; anything else stops the move and says so, with nothing touched. That includes bin/
// and share/tastolino/ straight in a folder of the user's (all of it was copied, a link to the
// home folder with it) and a link inside an installation, both named in the refusal.
TEST_F(InstallMove, OnlyABundleIsCopiedAndOnlyACopyOfTastolinoIsReplaced) {
    write(homeFolder + "/Downloads/holiday.mp4", "a video");
    write(homeFolder + "/Downloads/tastolino-0.1/tastolino", "a lone program");
    write(homeFolder + "/Applications/Downloads/mine.txt", "the user's own");
    QByteArray appImage("\x7f"
                        "ELF\x02\x01\x01\x00"
                        "AI\x02",
                        11);
    write(root + "/Tastolino.AppImage", appImage + "rest of it");
    write(root + "/Other.AppImage", "\x7f"
                                    "ELF\x02\x01\x01\x00\x00\x00\x00 just an ELF");
    makeInstallation(root + "/shaped", "#!/bin/sh\n");
    QDir().mkpath(root + "/no-resources/bin");
    write(root + "/no-resources/bin/tastolino", "#!/bin/sh\n");
    ASSERT_TRUE(QFile::link(root + "/shaped", root + "/link-to-shaped"));
    // bin/ and share/tastolino/ straight in a folder of the user's, beside their own things; and
    // an installation with a link to the home folder inside.
    const QString flat = root + "/Desktop";
    makeInstallation(flat, "#!/bin/sh\n");
    write(flat + "/photo.jpg", "the user's photo");
    ASSERT_TRUE(QFile::link(homeFolder, flat + "/home"));
    makeInstallation(root + "/linked", "#!/bin/sh\n");
    ASSERT_TRUE(QFile::link(homeFolder, root + "/linked/share/tastolino/home"));

    const struct {
        QString path;
        bool movable;
    } shapes[] = {
        {root + "/shaped", true},
        {root + "/Tastolino.AppImage", true},
        {root + "/Other.AppImage", false},
        {root + "/no-resources", false},
        {root + "/link-to-shaped", false},
        {flat, false},
        {root + "/linked", false},
        {homeFolder + "/Downloads/tastolino-0.1/tastolino", false},
        {homeFolder + "/Downloads", false},
    };
    for (const auto& shape : shapes) {
        EXPECT_EQ(InstallLocation::isMovable(shape.path), shape.movable)
            << shape.path.toStdString();
    }

    // The move the lone program used to make, and one onto a folder of the user's.
    makeInstallation(homeFolder + "/Applications/Tastolino/photos", "not an installation");
    std::filesystem::remove_all((homeFolder + "/Applications/Tastolino/share").toStdString());
    const struct {
        QString bundle;
        QString says;
        QString untouched;
    } refused[] = {
        {homeFolder + "/Downloads", "is not an installation of Tastolino",
         homeFolder + "/Applications/Downloads/mine.txt"},
        {bundle, "already exists and is not a copy of Tastolino",
         homeFolder + "/Applications/Tastolino/photos/bin/tastolino"},
        {flat, "holds “home”, which is not part of Tastolino", flat + "/photo.jpg"},
        {root + "/linked", "holds “share/tastolino/home”, which is not part of Tastolino",
         root + "/linked/bin/tastolino"},
    };
    for (const auto& move : refused) {
        SCOPED_TRACE(move.bundle.toStdString());
        const auto failure =
            InstallLocation::moveToApplications(move.bundle, homeFolder, recorder());
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->startsWith("Could not copy Tastolino to Applications. "));
        EXPECT_TRUE(failure->contains(move.says)) << failure->toStdString();
        EXPECT_TRUE(steps.empty());
        EXPECT_TRUE(QFile::exists(move.untouched));
        EXPECT_FALSE(QFileInfo::exists(homeFolder + "/.local/share/Trash"));
        EXPECT_FALSE(QFile::exists(homeFolder + "/Applications/Downloads/holiday.mp4"));
        EXPECT_FALSE(QFileInfo::exists(homeFolder + "/Applications/Desktop"));
        EXPECT_FALSE(QFileInfo::exists(homeFolder + "/Applications/linked"));
        EXPECT_FALSE(QFile::exists(mark));
    }
}

TEST_F(InstallMove, ACopyThatCannotBeMadeSaysWhyAndLosesNothing) {
    const QString applications = homeFolder + "/Applications";
    QDir().mkpath(applications);
    UnwritableFolder readOnly(applications);
    if (!readOnly.locked()) {
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    const auto failure = InstallLocation::moveToApplications(bundle, homeFolder, recorder());
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith("Could not copy Tastolino to Applications. "));
    EXPECT_GT(failure->size(), QString("Could not copy Tastolino to Applications. ").size());
    EXPECT_TRUE(steps.empty()) << "the claim is kept and nothing quits";
    EXPECT_TRUE(QFile::exists(bundle));
    EXPECT_FALSE(QFile::exists(mark));

    // With an older copy there, it cannot go to the trash: the system's reason, and the older
    // copy stays as it was.
    readOnly.unlock();
    const QString destination = applications + "/Tastolino";
    makeInstallation(destination, "an older copy");
    UnwritableFolder lockedAgain(applications);
    ASSERT_TRUE(lockedAgain.locked());
    const auto trashFailure = InstallLocation::moveToApplications(bundle, homeFolder, recorder());
    ASSERT_TRUE(trashFailure.has_value());
    EXPECT_FALSE(trashFailure->isEmpty());
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(read(destination + "/bin/tastolino"), "an older copy");
    EXPECT_TRUE(QFile::exists(bundle));
}

// The copy is in place but will not start: this copy keeps running and takes its claim back,
// so a copy started later still finds it.
TEST_F(InstallMove, ACopyThatCannotStartLeavesThisOneRunningWithItsClaim) {
    QFile::setPermissions(bundle + "/bin/tastolino",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto failure = InstallLocation::moveToApplications(bundle, homeFolder, recorder());
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith("Copied Tastolino to Applications, but could not open it. "
                                    "Open it manually from Applications. "))
        << failure->toStdString();
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "reclaim"}));
    EXPECT_TRUE(QFile::exists(homeFolder + "/Applications/Tastolino/bin/tastolino"));
    EXPECT_TRUE(QFile::exists(bundle));
}

TEST_F(InstallMove, NothingHappensWhenItCannotOrNeedNotMove) {
    // Installed already; and an installation folder holding ~/Applications itself (a program in
    // ~/bin), which would be copied into itself.
    QDir().mkpath(homeFolder + "/bin");
    const struct {
        QString bundle;
        QString text;
    } cases[] = {
        {homeFolder + "/Applications/Tastolino.AppImage", "Tastolino is already in Applications."},
        {homeFolder, "Could not copy Tastolino to Applications. " + homeFolder +
                         "/Applications/home lies inside the folder that would be "
                         "copied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle.toStdString());
        EXPECT_EQ(InstallLocation::moveToApplications(c.bundle, homeFolder, recorder()), c.text);
        EXPECT_TRUE(steps.empty());
        EXPECT_FALSE(QFileInfo::exists(homeFolder + "/Applications"));
    }
}

} // namespace
