#include "App/SingleInstance.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

TEST(SingleInstance, SecondCopyAsksTheFirstToComeForward) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    SingleInstance first(folder);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.claim());

    SingleInstance second(folder);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitFor([&] { return activations == 1; }));

    SingleInstance third(folder);
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(waitFor([&] { return activations == 2; }));
}

TEST(SingleInstance, AReleasedClaimPassesToTheNextCopy) {
    TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "runtime").string());
    SingleInstance first(folder);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.claim());
    first.release();
    EXPECT_FALSE(first.isClaimed());

    // The relaunched copy becomes the first one, and the old one hears nothing of it.
    SingleInstance relaunched(folder);
    int relaunchedActivations = 0;
    QObject::connect(&relaunched, &SingleInstance::activationRequested,
                     [&] { ++relaunchedActivations; });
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
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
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
