#include "platform/permissions/SystemInputAccess.h"
#include "support/EventLoop.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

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
// those. Before, revoking left user:<uid>:rw on every keyboard until it was unplugged. A keyboard
// unplugged while the helper runs (event40, gone just as it is looked at) is skipped and named:
// it used to stop the helper there, and the keyboards after it kept their entries.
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
    mknod /dev/input/event5 c 13 69 && mknod /dev/input/event40 c 13 104 &&
    mknod /dev/input/event6 c 13 70 &&
    ln -s ../event3 /dev/input/by-id/usb-keyboard-event-kbd &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_KEY=1\nE:ID_INPUT_KEYBOARD=1\n' > /run/udev/data/c13:67 &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_MOUSE=1\n' > /run/udev/data/c13:68 &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_KEYBOARD=1\n' > /run/udev/data/c13:69 &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_KEYBOARD=1\n' > /run/udev/data/c13:104 &&
    printf 'E:ID_INPUT=1\nE:ID_INPUT_KEYBOARD=1\n' > /run/udev/data/c13:70 &&
    setfacl -m u:1000:rw,u:1001:r,g:1234:r /dev/input/event3 &&
    setfacl -m u:1000:rw /dev/input/event4 &&
    setfacl -m u:1000:rw /dev/input/event40 && setfacl -m u:1000:rw /dev/input/event6 &&
    real=$(command -v stat) && mkdir "$scratch/bin" &&
    printf '#!/bin/sh\nfor last; do :; done\n[ "$last" != /dev/input/event40 ] || rm -f "$last"\nexec %s "$@"\n' \
        "$real" > "$scratch/bin/stat" && chmod +x "$scratch/bin/stat"
} >/dev/null 2>&1 || exit 99
show() { for n in 3 4 5 6; do echo "event$n"; getfacl -cpn /dev/input/event$n; done; }
show
echo "-- revoke"
PATH="$scratch/bin:$PATH" sh "$steps" >/dev/null 2>"$scratch/said"
echo "status $?"
show
[ -e /etc/udev/rules.d/70-tastolino-input.rules ] && echo "rule left" || echo "rule gone"
echo "-- said"
cat "$scratch/said"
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
        EXPECT_TRUE(entriesOf(before, "event6").contains("user:1000:rw-")) << before.toStdString();
        EXPECT_FALSE(entriesOf(after, "event6").contains("user:1000:rw-"))
            << "a keyboard after the unplugged one\n"
            << after.toStdString();
        EXPECT_TRUE(after.mid(after.indexOf("-- said\n"))
                        .contains("Skipped /dev/input/event40: it was unplugged meanwhile."))
            << after.toStdString();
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
        runEventsUntil([&] { return asked() >= count; }, 2s);
    };

    access.requestAccess();
    waitFor(1);
    access.requestAccess();
    access.revokeAccess();
    runEventsFor(300ms);
    EXPECT_EQ(asked(), 1);

    runEventsFor(1200ms); // the first prompt has been answered
    access.requestAccess();
    waitFor(2);
    EXPECT_EQ(asked(), 2);
}

// However the prompt ends, the program hears of it with pkexec's or the helper's own words: the
// windows can then say why access did not come, and read the state again when it did. A missing
// pkexec is known before anything starts.
TEST(SystemInputAccess, APromptReportsHowItEnded) {
    using Kind = InputAccess::Outcome::Kind;
    TemporaryDirectory directory;
    const auto standIn = [&](const char* name, const QByteArray& body) {
        const auto path = directory.path() / name;
        QFile script(QString::fromStdString(path.string()));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return QString::fromStdString(path.string());
    };
    const QByteArray pkexec = "echo 'Error executing command as another user: ";
    const struct {
        const char* name;
        QString elevator;
        bool cannotStart;
        InputAccess::Outcome outcome;
    } cases[] = {
        {"granted", standIn("granted", "exit 0"), false, {Kind::completed, {}}},
        {"dismissed",
         standIn("dismissed", pkexec + "Request dismissed' >&2; exit 126"),
         false,
         {Kind::dismissed, "Request dismissed"}},
        {"no agent",
         standIn("no-agent", pkexec + "No authentication agent found.' >&2; exit 127"),
         false,
         {Kind::noAgent, "No authentication agent found."}},
        {"wrong password",
         standIn("refused", pkexec + "Not authorized' >&2; echo >&2; "
                                     "echo 'This incident has been reported.' >&2; exit 127"),
         false,
         {Kind::refused, "Not authorized"}},
        {"the steps failed",
         standIn("failed", "echo 'udevadm: no such device' >&2; exit 1"),
         false,
         {Kind::refused, "udevadm: no such device"}},
        {"no pkexec",
         QString::fromStdString((directory.path() / "no-pkexec").string()),
         true,
         {Kind::noElevator, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemInputAccess access(directory.path(), c.elevator);
        EXPECT_EQ(access.grantCannotStart().has_value(), c.cannotStart);
        std::vector<std::pair<InputAccess::Request, InputAccess::Outcome>> reported;
        access.setOutcomeHandler(
            [&](InputAccess::Request request, const InputAccess::Outcome& outcome) {
                reported.emplace_back(request, outcome);
            });
        access.requestAccess();
        ASSERT_TRUE(runEventsUntil([&] { return !reported.empty(); }, 5s));
        runEventsFor(50ms);
        ASSERT_EQ(reported.size(), 1u) << "reported once";
        EXPECT_EQ(reported[0].first, InputAccess::Request::grant);
        EXPECT_EQ(reported[0].second.kind, c.outcome.kind);
        if (c.outcome.kind != Kind::noElevator) {
            EXPECT_EQ(reported[0].second.detail, c.outcome.detail);
        }
    }

    // What to type instead: the same rule, in one line a shell reads.
    SystemInputAccess untrusted(directory.path());
    const QString command = untrusted.manualGrantCommand();
    EXPECT_TRUE(command.contains(SystemInputAccess::ruleFile()));
    for (const QString& line : SystemInputAccess::ruleText().split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(command.contains(line)) << line.toStdString();
    }
    EXPECT_EQ(QProcess::execute("/bin/sh", {"-n", "-c", command}), 0) << command.toStdString();
}
