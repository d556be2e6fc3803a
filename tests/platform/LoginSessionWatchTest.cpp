#include "platform/session/LoginSessionWatch.h"
#include "platform/hotkeys/EvdevHotkeyBackend.h"
#include "platform/input/EvdevKeyEventSource.h"
#include "platform/session/SessionActivity.h"
#include "support/EventLoop.h"
#include "support/FakeKeyboardFolder.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString userPath = QStringLiteral("/org/freedesktop/login1/user/_1000");

// logind's answer to "which is the user's graphical session": (so), its name and object path.
struct SessionReference {
    QString name;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SessionReference& reference) {
    argument.beginStructure();
    argument << reference.name << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SessionReference& reference) {
    argument.beginStructure();
    argument >> reference.name >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(SessionReference)

namespace {

// The session object of a stand-in logind: Active, read through the properties interface, and
// the change signal logind sends for it. Like a busy logind it may answer a read late, or never.
class StandInSession : public QDBusVirtualObject {
public:
    enum class Answers { atOnce, late, never };

    explicit StandInSession(QDBusConnection connection, bool active = true)
        : connection_(std::move(connection)), active_(active) {}

    Answers answers = Answers::atOnce;
    std::chrono::milliseconds lateBy{0};
    int reads = 0;

    void setActive(bool active) {
        active_ = active;
        auto signal = QDBusMessage::createSignal(sessionPath,
                                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.login1.Session")
               << QVariantMap{{QStringLiteral("Active"), active}} << QStringList();
        connection_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get") ||
            message.arguments().value(1).toString() != QLatin1String("Active")) {
            return false;
        }
        ++reads;
        const auto answer = [this, message] {
            connection_.send(message.createReply(QVariant::fromValue(QDBusVariant(active_))));
        };
        if (answers == Answers::atOnce) {
            answer();
        } else if (answers == Answers::late) {
            QTimer::singleShot(lateBy, this, answer);
        }
        return true;
    }

private:
    QDBusConnection connection_;
    bool active_;
};

// The user object: which session is the user's graphical one.
class StandInUser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.User")
    Q_PROPERTY(SessionReference Display READ display)

public:
    SessionReference display() const {
        return {QStringLiteral("32"), QDBusObjectPath(sessionPath)};
    }
};

// The manager: a process either belongs to the session, or (started by the user's service
// manager) to none.
class StandInManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    bool processInSession = true;

public slots:
    QDBusObjectPath GetSessionByPID(uint pid) {
        if (!processInSession) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("PID %1 does not belong to any known session").arg(pid));
        }
        return QDBusObjectPath(sessionPath);
    }
    QDBusObjectPath GetUser(uint) { return QDBusObjectPath(userPath); }
};

// Descriptors of this process open on the stand-in keyboards.
int openOn(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        count += !error && target.parent_path() == folder ? 1 : 0;
    }
    return count;
}

void countKey(KeyEventType type, std::uint16_t, void* userInfo) {
    if (type == KeyEventType::keyDown) {
        ++*static_cast<std::atomic<int>*>(userInfo);
    }
}

// After a switch to another account a kept descriptor goes on reading what that account types
// (its password at the greeter too). Both readers of the keyboards, key capture and the hot key
// watcher, let every descriptor go within 100 ms of logind saying the session went to the
// background, hold none while it stays there, and take them up again when it comes back.
TEST(LoginSessionWatch, KeyboardsAreLetGoWhileAnotherAccountHasTheSeat) {
    qDBusRegisterMetaType<SessionReference>();
    struct Case {
        const char* what;
        bool processInSession;
    };
    const Case cases[] = {{"the program's own session", true},
                          {"no session of its own: the user's graphical one", false}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        PrivateBus bus(nullptr);
        ASSERT_TRUE(bus.ok());
        auto logind = QDBusConnection::connectToBus(bus.address(), QString("logind%1").arg(round));
        StandInManager manager;
        manager.processInSession = c.processInSession;
        StandInSession session(logind);
        StandInUser user;
        ASSERT_TRUE(logind.registerObject("/org/freedesktop/login1", &manager,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind.registerVirtualObject(sessionPath, &session));
        ASSERT_TRUE(logind.registerObject(userPath, &user, QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));

        FakeKeyboardFolder folder;
        folder.plug("event0");
        folder.plug("event1");
        const int writers = 2; // the stand-in keyboards' own ends
        std::atomic<int> keys{0};
        std::atomic<bool> listening{true};
        EvdevKeyEventSource source(folder.path(), &FakeKeyboardFolder::isKeyboard);
        std::thread tap([&] {
            while (listening) {
                source.runOnce(250ms, &countKey, &keys);
            }
        });
        EvdevHotkeyBackend hotkeys(folder.path(), &FakeKeyboardFolder::isKeyboard);
        ASSERT_TRUE(hotkeys.registerHotKey(1, 14));
        ASSERT_TRUE(runEventsUntil([&] { return openOn(folder.path()) == writers + 4; }))
            << openOn(folder.path());

        LoginSessionWatch watch(
            QDBusConnection::connectToBus(bus.address(), QString("program%1").arg(round)));
        watch.start();
        ASSERT_TRUE(runEventsUntil([&] { return watch.sessionPath() == sessionPath; }));

        session.setActive(false);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(runEventsUntil([&] { return openOn(folder.path()) == writers; }, 2s));
        EXPECT_LT(clock.elapsed(), 100);
        EXPECT_FALSE(SessionActivity::isActive());
        runEventsFor(600ms); // rescans and folder changes open nothing meanwhile
        folder.plug("event2");
        runEventsFor(100ms);
        EXPECT_EQ(openOn(folder.path()), writers + 1);

        session.setActive(true);
        EXPECT_TRUE(runEventsUntil([&] { return openOn(folder.path()) == writers + 1 + 6; }))
            << openOn(folder.path());
        hotkeys.unregisterHotKey(1); // a pipe's record goes to one reader only
        folder.key("event2", KEY_K, 1);
        EXPECT_TRUE(runEventsUntil([&] { return keys >= 1; }));

        listening = false;
        source.wakeUp();
        tap.join();
        SessionActivity::setActive(true);
    }
}

// Where logind runs, no keyboard is opened before it has said whether the session is in front.
// Before, the watch started as "in front": a logind that answered late or not at all left both
// readers' keyboards open for as long as it was silent (a prompt "in the background" still let
// them open for a few ms), and a read that timed out was never made again. Without logind the
// keyboards open at once, as always.
TEST(LoginSessionWatch, NoKeyboardIsOpenedBeforeLogindHasAnswered) {
    qDBusRegisterMetaType<SessionReference>();
    constexpr auto timeout = 300ms;
    struct Case {
        const char* what;
        bool logind;
        StandInSession::Answers answers;
    };
    const Case cases[] = {
        {"a prompt answer: in the background", true, StandInSession::Answers::atOnce},
        {"an answer after the timeout", true, StandInSession::Answers::late},
        {"no answer", true, StandInSession::Answers::never},
        {"no logind on the bus", false, StandInSession::Answers::atOnce},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        PrivateBus bus(nullptr);
        ASSERT_TRUE(bus.ok());
        auto logind =
            QDBusConnection::connectToBus(bus.address(), QString("slow-logind%1").arg(round));
        StandInManager manager;
        StandInSession session(logind, false);
        session.answers = c.answers;
        session.lateBy = timeout * 3 / 2;
        StandInUser user;
        ASSERT_TRUE(logind.registerObject("/org/freedesktop/login1", &manager,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind.registerVirtualObject(sessionPath, &session));
        ASSERT_TRUE(logind.registerObject(userPath, &user, QDBusConnection::ExportAllProperties));
        if (c.logind) {
            ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
        }

        FakeKeyboardFolder folder;
        folder.plug("event0");
        folder.plug("event1");
        const int writers = 2;
        LoginSessionWatch watch(
            QDBusConnection::connectToBus(bus.address(), QString("slow-program%1").arg(round)),
            nullptr, timeout);
        watch.start();
        // The readers start after the watch, as in the program.
        std::atomic<int> keys{0};
        std::atomic<bool> listening{true};
        EvdevKeyEventSource source(folder.path(), &FakeKeyboardFolder::isKeyboard);
        std::thread tap([&] {
            while (listening) {
                source.runOnce(250ms, &countKey, &keys);
            }
        });
        EvdevHotkeyBackend hotkeys(folder.path(), &FakeKeyboardFolder::isKeyboard);
        ASSERT_TRUE(hotkeys.registerHotKey(1, 14));

        if (c.logind) {
            int most = openOn(folder.path());
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 3 * timeout.count()) {
                runEventsFor(5ms);
                most = std::max(most, openOn(folder.path()));
            }
            EXPECT_EQ(most, writers) << "keyboards open before logind answered";
            if (c.answers != StandInSession::Answers::atOnce) {
                EXPECT_GE(session.reads, 2) << "an unanswered read is made again";
            }
            session.answers = StandInSession::Answers::atOnce;
            session.setActive(true);
        }
        EXPECT_TRUE(runEventsUntil([&] { return openOn(folder.path()) == writers + 4; }))
            << openOn(folder.path());

        listening = false;
        source.wakeUp();
        tap.join();
        hotkeys.unregisterHotKey(1);
        SessionActivity::setActive(true);
    }
}

} // namespace

#include "LoginSessionWatchTest.moc"
