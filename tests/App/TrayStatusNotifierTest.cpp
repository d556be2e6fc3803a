#include "App/TrayProgram.h"
#include "Core/SoundProfileID.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRegularExpression>

#include <map>

namespace {

const QString watcherService = "org.kde.StatusNotifierWatcher";
const QString watcherPath = "/StatusNotifierWatcher";

// On a private session bus: Debian's status-notifier-watcher, a stand-in host that registers
// itself when the test says so, and the real program.
class TrayStatusNotifier : public TrayProgram {
protected:
    void startWatcher() {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "runs under dbus-run-session";
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start("status-notifier-watcher", {});
        ASSERT_TRUE(helper.waitForStarted());
        ASSERT_TRUE(waitFor([] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(watcherService)
                .value();
        })) << "the watcher is on the bus";
    }

    static QVariant watcherProperty(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << watcherService << name;
        const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    static QStringList registeredItems() {
        return watcherProperty("RegisteredStatusNotifierItems").toStringList();
    }

    // The few lines a panel runs: a name of its own, registered with the watcher as a host.
    static void registerHost() {
        const QString name =
            QString("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(name));
        QDBusMessage call = QDBusMessage::createMethodCall(
            watcherService, watcherPath, watcherService, "RegisterStatusNotifierHost");
        call << name;
        // The watcher takes its name a moment before it answers on it.
        QDBusMessage reply;
        waitFor([&] {
            reply = QDBusConnection::sessionBus().call(call);
            return reply.type() != QDBusMessage::ErrorMessage;
        });
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    // gdbus prints what it receives in GVariant text: the menu as another program reads it.
    static QString gdbus(const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("gdbus", QStringList{"call", "--session"} + arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    struct MenuItem {
        int id;
        QString properties;
        QString label() const {
            const auto match = QRegularExpression("'label': <'([^']*)'>").match(properties);
            return match.hasMatch() ? match.captured(1) : QString();
        }
        bool has(const QString& property) const { return properties.contains(property); }
    };

    // The items of a GetLayout answer, in the order they come (depth first).
    static std::vector<MenuItem> items(const QString& layout) {
        std::vector<MenuItem> result;
        QRegularExpression item(R"(\((\d+), \{([^{}]*)\})");
        for (const auto& match : item.globalMatch(layout)) {
            result.push_back(MenuItem{match.captured(1).toInt(), match.captured(2)});
        }
        return result;
    }
};

// The host comes 3 s after the program: the icon appears once it has registered; its exported
// menu has the brand headers (disabled plain items), radio items and the labels of the menu; a
// click on a switch over D-Bus stores it.
TEST_F(TrayStatusNotifier, TheItemAppearsWhenALateHostRegistersAndItsMenuWorksOverDBus) {
    startWatcher();
    QElapsedTimer clock;
    clock.start();
    start(program);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(settingsPath); }));
    while (clock.elapsed() < 3000) {
        pause(100);
    }
    EXPECT_TRUE(registeredItems().isEmpty()) << "no item before a host";
    EXPECT_FALSE(watcherProperty("IsStatusNotifierHostRegistered").toBool());
    registerHost();
    ASSERT_TRUE(waitFor([&] { return !registeredItems().isEmpty(); }, 3000))
        << "the item appears after the host registers";

    // An item is a bus name, possibly followed by its object path.
    const QString registered = registeredItems().constFirst();
    SCOPED_TRACE("item " + registered.toStdString());
    const qsizetype slash = registered.indexOf('/');
    const QString service = slash < 0 ? registered : registered.left(slash);
    const QString itemPath = slash < 0 ? QString("/StatusNotifierItem") : registered.mid(slash);
    const QString menuReply =
        gdbus({"--dest", service, "--object-path", itemPath, "--method",
               "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu"});
    const auto menuPath = QRegularExpression("objectpath '([^']+)'").match(menuReply);
    ASSERT_TRUE(menuPath.hasMatch()) << menuReply.toStdString();
    const QStringList menu = {"--dest", service, "--object-path", menuPath.captured(1)};

    const QString layout = gdbus(
        menu + QStringList{"--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
    const std::vector<MenuItem> all = items(layout);
    ASSERT_FALSE(all.empty()) << layout.toStdString();
    std::map<QString, MenuItem> byLabel;
    for (const MenuItem& item : all) {
        byLabel.emplace(item.label(), item);
    }
    for (const char* label : {"Switches", "Sound…", "Visualizer", "Settings", "Quit Tastolino",
                              "Enable Typing Visualizer", "Open in Settings…", "Arctic"}) {
        EXPECT_TRUE(byLabel.count(label)) << label << " in " << layout.toStdString();
    }
    EXPECT_FALSE(byLabel.count("Enable Tastolino")) << "the program runs";
    EXPECT_TRUE(byLabel["Switches"].has("'children-display': <'submenu'>"));
    EXPECT_TRUE(byLabel["Settings"].has("'shortcut'"));
    EXPECT_TRUE(byLabel["Settings"].has("'icon-data'"));

    int headers = 0;
    int radios = 0;
    for (const SoundProfileBrandGroup& group : SoundProfileID::profilesGroupedByBrand()) {
        const QString brand = QString::fromUtf8(group.brand.data(), qsizetype(group.brand.size()));
        ASSERT_TRUE(byLabel.count(brand)) << "header " << brand.toStdString();
        const MenuItem& header = byLabel[brand];
        headers += header.has("'enabled': <false>") && !header.has("toggle-type") ? 1 : 0;
        for (const SoundProfileID profile : group.profiles) {
            const QString name = QString::fromUtf8(profile.switchName().data(),
                                                   qsizetype(profile.switchName().size()));
            ASSERT_TRUE(byLabel.count(name)) << name.toStdString();
            const MenuItem& entry = byLabel[name];
            radios += entry.has("'toggle-type': <'radio'>") ? 1 : 0;
            EXPECT_TRUE(entry.has("'icon-data'")) << "swatch of " << name.toStdString();
            EXPECT_EQ(entry.has("'toggle-state': <1>"), profile == SoundProfileID::default_)
                << name.toStdString();
        }
    }
    EXPECT_EQ(headers, static_cast<int>(SoundProfileID::profilesGroupedByBrand().size()));
    EXPECT_EQ(radios, static_cast<int>(SoundProfileID::count));

    // Clicking Banana Split · Lubed over the bus stores holyPanda, and a preview sounds.
    const QString bananaSplit =
        QString::fromUtf8(SoundProfileID(SoundProfileID::holyPanda).switchName().data(),
                          qsizetype(SoundProfileID(SoundProfileID::holyPanda).switchName().size()));
    ASSERT_TRUE(byLabel.count(bananaSplit));
    const double beforeClick = outputSeconds();
    gdbus(menu + QStringList{"--method", "com.canonical.dbusmenu.Event",
                             QString::number(byLabel[bananaSplit].id), "clicked", "<0>", "0"});
    EXPECT_TRUE(waitFor([&] {
        return storedSettings().value("zumvex.selectedProfile") == QJsonValue("holyPanda");
    }));
    EXPECT_TRUE(waitFor([&] { return loudestSince(beforeClick) > -42; }, 3000))
        << "a preview sounds";
    // The exported menu follows.
    EXPECT_TRUE(waitFor([&] {
        const QString now = gdbus(menu + QStringList{"--method", "com.canonical.dbusmenu.GetLayout",
                                                     "--", "0", "-1", "[]"});
        for (const MenuItem& item : items(now)) {
            if (item.label() == bananaSplit) {
                return item.has("'toggle-state': <1>");
            }
        }
        return false;
    }));
    // The wait ended with the host: no settings window opens at 10 s.
    while (clock.elapsed() < 11000) {
        pause(100);
    }
    EXPECT_FALSE(shownWindowTitled("Tastolino Settings").has_value());
}

// A host without menus of its own (swaybar): a right click on the icon makes it call
// ContextMenu(x, y), and the item shows its menu there; a middle click (SecondaryActivate) does
// what a left click does, it opens the settings window.
TEST_F(TrayStatusNotifier, AHostWithoutMenusGetsTheMenuAtThePointerAndTheMiddleClickOpensSettings) {
    completeOnboarding();
    startWatcher();
    registerHost();
    start(program);
    ASSERT_TRUE(waitFor([&] { return !registeredItems().isEmpty(); }, 5000));
    const QString registered = registeredItems().constFirst();
    const qsizetype slash = registered.indexOf('/');
    const QString service = slash < 0 ? registered : registered.left(slash);
    const QString itemPath = slash < 0 ? QString("/StatusNotifierItem") : registered.mid(slash);
    const QStringList item = {"--dest", service, "--object-path", itemPath, "--method"};
    pause(300);

    gdbus(item + QStringList{"org.kde.StatusNotifierItem.ContextMenu", "300", "200"});
    ASSERT_TRUE(waitFor([&] { return shownPopups() == 1; })) << "the menu opens";
    std::optional<QRect> menu;
    for (const X11Windows::Window& w : windows()) {
        if (w.topLevel && w.viewable && w.overrideRedirect && isOurs(w)) {
            menu = w.screenRect;
        }
    }
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->topLeft(), QPoint(300, 200)) << "at the pointer the host named";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return shownPopups() == 0; })) << "Escape closes it";

    // Again elsewhere: the menu follows the host's position, not the last one.
    gdbus(item + QStringList{"org.kde.StatusNotifierItem.ContextMenu", "900", "40"});
    ASSERT_TRUE(waitFor([&] { return shownPopups() == 1; }));
    for (const X11Windows::Window& w : windows()) {
        if (w.topLevel && w.viewable && w.overrideRedirect && isOurs(w)) {
            EXPECT_EQ(w.screenRect.topLeft(), QPoint(900, 40));
        }
    }
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return shownPopups() == 0; }));
    EXPECT_FALSE(shownWindowTitled("Tastolino Settings").has_value());

    gdbus(item + QStringList{"org.kde.StatusNotifierItem.SecondaryActivate", "900", "10"});
    EXPECT_TRUE(waitFor([&] { return shownWindowTitled("Tastolino Settings").has_value(); }))
        << "the middle click opens settings";
}

} // namespace
