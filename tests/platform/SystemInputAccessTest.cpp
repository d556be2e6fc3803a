#include "platform/permissions/SystemInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

QByteArray readAll(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What may run as root without showing the user first: only root's own files in root's own
// folders. Anything in a folder another user could write to could have been swapped.
TEST(SystemInputAccess, OnlyRootsOwnFilesAreRunAsTheyAre) {
    TemporaryDirectory directory;
    const auto copy = directory.path() / "tastolino-grant-input-access";
    std::filesystem::copy_file(TASTOLINO_HELPER_BUILD_DIR "/tastolino-grant-input-access", copy);
    std::filesystem::create_symlink("/usr/bin/env", directory.path() / "link");

    struct Case {
        std::filesystem::path file;
        bool trusted;
    };
    const Case cases[] = {
        {"/usr/bin/env", true},
        {copy, false},                      // a folder everybody may write to is above it
        {directory.path() / "link", false}, // a link can be pointed elsewhere
        {"usr/bin/env", false},             // relative: depends on where we run
        {"/usr/bin/no-such-helper", false},
        {"/usr/bin", false}, // not a file
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemInputAccess::isRootsOwn(c.file), c.trusted) << c.file;
    }
}

// A build tree or a copy under the home folder: the user sees the exact rule, and what pkexec runs
// is fixed in the program, not a file that could have been changed.
TEST(SystemInputAccess, AnUntrustedHelperIsNotRunAndTheRuleIsShownFirst) {
    // Copies in a folder that others may write to (the temporary folder is above it): untrusted
    // whoever runs the test, root included.
    TemporaryDirectory helpers;
    for (const char* helper : {"tastolino-grant-input-access", "tastolino-revoke-input-access"}) {
        std::filesystem::copy_file(std::filesystem::path(TASTOLINO_HELPER_BUILD_DIR) / helper,
                                   helpers.path() / helper);
    }
    SystemInputAccess access(helpers.path());
    const QString shown = access.grantToConfirm();
    EXPECT_TRUE(shown.contains(SystemInputAccess::ruleFile()));
    EXPECT_TRUE(shown.contains(SystemInputAccess::ruleText()));

    for (const QStringList& command : {access.grantCommand(), access.revokeCommand()}) {
        ASSERT_EQ(command.size(), 3);
        EXPECT_EQ(command[0], "/bin/sh");
        EXPECT_FALSE(command.join(' ').contains(QString::fromStdString(helpers.path().string())));
        // The steps at least parse.
        EXPECT_EQ(QProcess::execute("/bin/sh", {"-n", "-c", command[2]}), 0)
            << command[2].toStdString();
    }
    EXPECT_TRUE(access.grantCommand()[2].contains(SystemInputAccess::ruleText()));
    EXPECT_TRUE(access.revokeCommand()[2].contains(SystemInputAccess::ruleFile()));
}

// The shipped helpers install and remove the very rule the program shows.
TEST(SystemInputAccess, TheShippedHelpersMatchTheRuleShown) {
    const QByteArray grant = readAll(TASTOLINO_HELPER_BUILD_DIR "/tastolino-grant-input-access");
    const QByteArray revoke = readAll(TASTOLINO_HELPER_BUILD_DIR "/tastolino-revoke-input-access");
    EXPECT_TRUE(grant.contains(SystemInputAccess::ruleText().toUtf8()));
    EXPECT_TRUE(grant.contains("rule=" + SystemInputAccess::ruleFile().toUtf8() + "\n"));
    EXPECT_TRUE(revoke.contains("rule=" + SystemInputAccess::ruleFile().toUtf8() + "\n"));
    for (const char* helper : {"tastolino-grant-input-access", "tastolino-revoke-input-access"}) {
        EXPECT_EQ(
            QProcess::execute("/bin/sh", {"-n", QString(TASTOLINO_HELPER_BUILD_DIR "/") + helper}),
            0);
    }
}

// A program named pkexec earlier on PATH never gets the command (nor the chance to show a password
// prompt of its own).
TEST(SystemInputAccess, APkexecOnThePathIsNeverRun) {
    if (std::filesystem::exists("/usr/bin/pkexec")) {
        GTEST_SKIP() << "the real pkexec is installed: the test would ask for a password";
    }
    TemporaryDirectory directory;
    const auto marks = directory.path() / "marks";
    const auto impostor = directory.path() / "pkexec";
    {
        QFile script(QString::fromStdString(impostor.string()));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho ran >> '" + QByteArray::fromStdString(marks.string()) +
                     "'\n");
    }
    std::filesystem::permissions(impostor, std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(directory.path().string()) + ":" + path);
    SystemInputAccess access(directory.path());
    access.requestAccess();
    access.revokeAccess();
    QThread::msleep(300);
    qputenv("PATH", path);
    EXPECT_FALSE(std::filesystem::exists(marks)) << readAll(marks).toStdString();
}

} // namespace

// The password prompt stays open while the user types: a second click on "Grant Access" (or on
// "Revoke Access") meanwhile starts nothing; once the prompt has gone, the next click asks again.
TEST(SystemInputAccess, OnePasswordPromptAtATime) {
    TemporaryDirectory directory;
    const auto marks = directory.path() / "marks";
    const auto elevator = directory.path() / "ask-password";
    {
        QFile script(QString::fromStdString(elevator.string()));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho asked >> '" + QByteArray::fromStdString(marks.string()) +
                     "'\nsleep 1\n");
    }
    std::filesystem::permissions(elevator, std::filesystem::perms::owner_all);
    SystemInputAccess access(directory.path(), QString::fromStdString(elevator.string()));
    const auto asked = [&] {
        return readAll(marks).count("asked");
    };
    const auto waitFor = [&](qsizetype count) {
        for (int i = 0; i < 100 && asked() < count; ++i) {
            QThread::msleep(20);
        }
    };

    access.requestAccess();
    waitFor(1);
    access.requestAccess();
    access.revokeAccess();
    QThread::msleep(300);
    EXPECT_EQ(asked(), 1);

    QThread::msleep(1200); // the first prompt has been answered
    access.requestAccess();
    waitFor(2);
    EXPECT_EQ(asked(), 2);
}
