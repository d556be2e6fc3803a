#include "App/SingleInstance.h"
#include "App/AppDelegate.h"
#include "Permissions/InstallLocation.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// A peer that sends no line is dropped after a few seconds, and only a few are held at once, the
// oldest going first. Idle connections used to be kept for good: 1,100 of them took the program
// to its last descriptor, and the next copy started was not heard.
TEST(SingleInstance, IdlePeersAreDroppedAndOnlyAFewAreHeld) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    SingleInstance first(folder);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });
    ASSERT_TRUE(first.claim());

    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(QDir(folder).filePath("instance.socket"));
        ASSERT_TRUE(idle.back()->waitForConnected(1000)) << i;
        idle.back()->write("activate"); // never a whole line
        QCoreApplication::processEvents();
    }
    const auto held = [&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& peer) {
            return peer->state() == QLocalSocket::ConnectedState;
        });
    };
    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(waitFor([&] { return requests == 1; })) << "the next copy is heard";
    EXPECT_TRUE(waitFor([&] { return held() <= 16; })) << held() << " idle peers held";

    QElapsedTimer clock;
    clock.start();
    while (held() > 0 && clock.elapsed() < 6000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(held(), 0) << "idle peers are dropped within a few seconds";
    EXPECT_EQ(requests, 1);
}

// Each later copy asks the first to come forward, passing on its launcher's activation token
// when it has a plausible one; a launch at login asks nothing.
TEST(SingleInstance, SecondCopyAsksTheFirstToComeForward) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    SingleInstance first(folder);
    std::vector<QString> tokens;
    QObject::connect(&first, &SingleInstance::activationRequested,
                     [&](const QString& token) { tokens.push_back(token); });
    ASSERT_TRUE(first.claim());

    const struct {
        const char* name;
        bool ask;
        QString token;
        std::vector<QString> received;
    } launches[] = {
        {"with a token", true, "sway/1_TIME4242", {"sway/1_TIME4242"}},
        {"without one", true, "", {""}},
        {"with something that is no token", true, "two words\n", {""}},
        {"at login", false, "x", {}},
    };
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.name);
        tokens.clear();
        SingleInstance later(folder);
        EXPECT_FALSE(later.claim(launch.ask, launch.token));
        waitFor(
            [&] { return tokens.size() >= launch.received.size() && !launch.received.empty(); });
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 150) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(tokens, launch.received);
    }
}

TEST(SingleInstance, AReleasedClaimPassesToTheNextCopy) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    SingleInstance first(folder);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested,
                     [&](const QString&) { ++activations; });
    ASSERT_TRUE(first.claim());
    first.release();
    EXPECT_FALSE(first.isClaimed());

    // The relaunched copy becomes the first one, and the old one hears nothing of it.
    SingleInstance relaunched(folder);
    int relaunchedActivations = 0;
    QObject::connect(&relaunched, &SingleInstance::activationRequested,
                     [&](const QString&) { ++relaunchedActivations; });
    ASSERT_TRUE(relaunched.claim());
    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(waitFor([&] { return relaunchedActivations == 1; }));
    EXPECT_EQ(activations, 0);
}

// A relaunch that failed takes the claim back: later copies reach this one, once each.
TEST(SingleInstance, AClaimTakenBackAfterAReleaseAnswersOnce) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    SingleInstance first(folder);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested,
                     [&](const QString&) { ++activations; });
    ASSERT_TRUE(first.claim());
    first.release();
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.claim()) << "claiming what it holds changes nothing";

    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(waitFor([&] { return activations >= 1; }));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(activations, 1);
}

// The move to ~/Applications gives the program's claim up for the copy it launches, and takes it
// back when that copy cannot start: the delegate lends its claim to the move.
TEST(SingleInstance, TheMoveUsesTheProgramsOwnClaim) {
    TemporaryDirectory directory;
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(directory.path().string()));
    QFile::setPermissions(QString::fromStdString(directory.path().string()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const InstallLocation::MoveActions before = InstallLocation::moveActions();
    {
        AppDelegate delegate;
        ASSERT_TRUE(delegate.applicationWillFinishLaunching());
        const InstallLocation::MoveActions& actions = InstallLocation::moveActions();
        ASSERT_TRUE(actions.releaseClaim && actions.reclaim && actions.quit);

        actions.releaseClaim();
        EXPECT_FALSE(delegate.singleInstance().isClaimed());
        {
            SingleInstance relaunched(SingleInstance::defaultFolder());
            EXPECT_TRUE(relaunched.claim()) << "the launched copy becomes the first one";
        }
        actions.reclaim();
        EXPECT_TRUE(delegate.singleInstance().isClaimed());
        SingleInstance later(SingleInstance::defaultFolder());
        EXPECT_FALSE(later.claim()) << "this copy is the first one again";
    }
    InstallLocation::setMoveActions(before);
    if (previous.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", previous);
    }
}

TEST(SingleInstance, LockOfACopyThatDiedIsTakenOver) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    QDir().mkpath(folder);
    // What a crashed copy leaves behind: a lock naming a process that no longer exists.
    QFile lock(folder + "/instance.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance instance(folder);
    EXPECT_TRUE(instance.claim());
}

// Without XDG_RUNTIME_DIR another user could create the shared fallback first and hold a lock
// there naming a live program of theirs, ending every start. The lock now lives in the user's own
// cache folder, made 0700, and a folder that is not the user's own (another user's, a link) is
// not trusted: a live lock planted in it no longer stops the start.
TEST(SingleInstance, TheLockFolderIsTheUsersOwn) {
    TemporaryDirectory directory;
    const QString root = QString::fromStdString(directory.path().string());
    const char* const names[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char* name : names) {
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                        : std::nullopt);
    }
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("TMPDIR", (root + "/tmp").toUtf8());
    const bool root_ = ::geteuid() == 0;
    // The attack: another account made the runtime fallback in the shared folder first.
    const QString taken = root + "/tmp/runtime-" + qEnvironmentVariable("USER", "root");
    QDir().mkpath(taken);
    if (root_) {
        ASSERT_EQ(::chown(QFile::encodeName(taken), 1234, 1234), 0);
    }
    const QString folder = SingleInstance::defaultFolder();
    for (std::size_t i = 0; i < saved.size(); ++i) {
        saved[i] ? qputenv(names[i], *saved[i]) : qunsetenv(names[i]);
    }
    EXPECT_TRUE(folder.startsWith(root + "/cache/")) << folder.toStdString();
    {
        SingleInstance own(folder);
        ASSERT_TRUE(own.claim());
        EXPECT_TRUE(own.isClaimed());
        EXPECT_EQ(std::filesystem::status(folder.toStdString()).permissions(),
                  std::filesystem::perms::owner_all);
    }

    const auto plantLiveLock = [](const QString& planted) {
        QFile lock(planted + "/instance.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                   QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    };
    struct Case {
        const char* what;
        QString folder;
    };
    std::vector<Case> cases = {{"a link to a folder", root + "/link"}};
    QDir().mkpath(root + "/elsewhere");
    ASSERT_TRUE(QFile::link(root + "/elsewhere", root + "/link"));
    plantLiveLock(root + "/elsewhere");
    if (root_) {
        QDir().mkpath(root + "/theirs");
        plantLiveLock(root + "/theirs");
        ASSERT_EQ(::chown(QFile::encodeName(root + "/theirs"), 1234, 1234), 0);
        cases.push_back({"another user's folder", root + "/theirs"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstance planted(c.folder);
        EXPECT_TRUE(planted.claim()) << "the program starts";
        EXPECT_FALSE(planted.isClaimed()) << "nothing there is trusted";
    }
}

} // namespace

// A lock file whose owner cannot be read names no copy to ask forward; left over (say by a full
// disk or an editor), it must not lock the user out.
TEST(SingleInstance, AnUnreadableLockLeftBehindIsStale) {
    const QByteArray cases[] = {"", "garbage", "\n\n\n", "-5\nTastolino\nhost\n"};
    for (const auto& contents : cases) {
        SCOPED_TRACE(contents.toStdString());
        TemporaryDirectory directory;
        const QString folder = QString::fromStdString((directory.path() / "runtime").string());
        QDir().mkpath(folder);
        QFile lock(folder + "/instance.lock");
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        lock.write(contents);
        lock.flush();
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        lock.close();

        SingleInstance instance(folder);
        EXPECT_TRUE(instance.claim());
        SingleInstance second(folder);
        EXPECT_FALSE(second.claim()) << "the taken-over lock holds";
    }
}
