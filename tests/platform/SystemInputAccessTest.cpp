#include "platform/permissions/SystemInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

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

// What revoking leaves on the devices, replayed as root in a private mount namespace over a
// stand-in device tree (/dev, /etc and /run as overlays, /sys empty): the rule goes, and the user
// entries of the ACL that the rule's uaccess tag gave come off every keyboard node, and only
// those. Before, revoking left user:<uid>:rw on every keyboard until it was unplugged.
TEST(SystemInputAccess, RevokingTakesTheUserEntriesOffEveryKeyboard) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "replaying the root helper needs root";
    }
    TemporaryDirectory directory;
    const auto scratch = directory.path() / "scratch";
    std::filesystem::create_directory(scratch);
    const auto replay = directory.path() / "replay.sh";
    {
        QFile script(QString::fromStdString(replay.string()));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(R"(set -u
scratch=$1
steps=$2
{
    mount -t tmpfs scratch "$scratch" &&
    for d in dev etc run; do
        mkdir -p "$scratch/$d/upper" "$scratch/$d/work" &&
        mount -t overlay overlay \
            -o "lowerdir=/$d,upperdir=$scratch/$d/upper,workdir=$scratch/$d/work" "/$d" || exit 1
    done &&
    mount -t tmpfs nosys /sys &&
    mkdir -p /dev/input/by-id /run/udev/data /etc/udev/rules.d &&
    echo 'TAG+="uaccess"' > /etc/udev/rules.d/70-tastolino-input.rules &&
    mknod /dev/input/event3 c 13 67 && mknod /dev/input/event4 c 13 68 &&
    mknod /dev/input/event5 c 13 69 &&
    ln -s ../event3 /dev/input/by-id/usb-keyboard-event-kbd &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_KEY=1\nE:ID_INPUT_KEYBOARD=1\n' > /run/udev/data/c13:67 &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_MOUSE=1\n' > /run/udev/data/c13:68 &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_KEYBOARD=1\n' > /run/udev/data/c13:69 &&
    setfacl -m u:1000:rw,u:1001:r,g:1234:r /dev/input/event3 &&
    setfacl -m u:1000:rw /dev/input/event4
} >/dev/null 2>&1 || exit 99
show() { for n in 3 4 5; do echo "event$n"; getfacl -cpn /dev/input/event$n; done; }
show
echo "-- revoke"
sh "$steps" >/dev/null 2>&1
echo "status $?"
show
[ -e /etc/udev/rules.d/70-tastolino-input.rules ] && echo "rule left" || echo "rule gone"
)");
    }
    TemporaryDirectory untrusted;
    const auto inlineSteps = directory.path() / "steps.sh";
    {
        QFile steps(QString::fromStdString(inlineSteps.string()));
        ASSERT_TRUE(steps.open(QIODevice::WriteOnly));
        steps.write(SystemInputAccess(untrusted.path()).revokeCommand().at(2).toUtf8());
    }
    const std::pair<const char*, std::filesystem::path> ways[] = {
        {"the shipped helper", TASTOLINO_HELPER_BUILD_DIR "/tastolino-revoke-input-access"},
        {"the same steps through pkexec's shell", inlineSteps},
    };
    for (const auto& [what, steps] : ways) {
        SCOPED_TRACE(what);
        QProcess replaying;
        replaying.start("unshare", {"-m", "/bin/sh", QString::fromStdString(replay.string()),
                                    QString::fromStdString(scratch.string()),
                                    QString::fromStdString(steps.string())});
        ASSERT_TRUE(replaying.waitForFinished(20000));
        if (replaying.exitCode() == 99 || replaying.exitStatus() != QProcess::NormalExit) {
            GTEST_SKIP() << "no private mount namespace with overlays and ACLs here";
        }
        const QString output = QString::fromUtf8(replaying.readAllStandardOutput());
        const QStringList halves = output.split("-- revoke\n");
        ASSERT_EQ(halves.size(), 2) << output.toStdString();
        const QString& before = halves[0];
        const QString& after = halves[1];
        const auto entriesOf = [](const QString& listing, const QString& node) {
            const qsizetype from = listing.indexOf(node + "\n");
            const qsizetype to = listing.indexOf("\n\n", from);
            return listing.mid(from, to - from).split('\n').mid(1);
        };
        EXPECT_TRUE(entriesOf(before, "event3").contains("user:1000:rw-")) << before.toStdString();
        const QStringList keyboard = entriesOf(after, "event3");
        EXPECT_FALSE(keyboard.contains("user:1000:rw-")) << after.toStdString();
        EXPECT_FALSE(keyboard.contains("user:1001:r--")) << after.toStdString();
        EXPECT_TRUE(keyboard.contains("group:1234:r--")) << "group entries stay";
        EXPECT_TRUE(keyboard.contains("user::rw-"));
        EXPECT_EQ(entriesOf(after, "event4"), entriesOf(before, "event4")) << "not a keyboard";
        EXPECT_EQ(entriesOf(after, "event5"), entriesOf(before, "event5"));
        EXPECT_TRUE(after.contains("status 0")) << after.toStdString();
        EXPECT_TRUE(after.contains("rule gone"));
    }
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
