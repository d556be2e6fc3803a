#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

#include <QWidget>

// The settings host: what opens the settings window when a request arrives, and the program's
// activation policy. On this desktop neither has anything to show: the host "window" is a
// recorded state (identifier, a 1 × 1 frame parked at (−10000, −10000), not released when
// closed, not in any window list) and the policy is recorded, not shown.
//
// On "tastolino.openSettingsRequest": policy regular; 100 ms later the program is activated and
// the settings window is opened (made through the factory on the first request, then kept);
// 200 ms later the settings window is found among the program's windows and raised and activated.
// On "tastolino.settingsWindowClosed": policy accessory. Main thread only.
class SettingsHost : public QObject {
    Q_OBJECT

public:
    enum class ActivationPolicy { regular, accessory };
    using WindowFactory = std::function<QWidget*()>;

    // Observes the program's notification center while it lives.
    explicit SettingsHost(QObject* parent = nullptr);
    ~SettingsHost() override;

    // The first host alive, as the windows of a program are searched; none before one exists.
    static SettingsHost* first();

    // Makes the settings window; the default makes placeholderWindow().
    void setWindowFactory(WindowFactory factory) { factory_ = std::move(factory); }
    // An empty top-level window titled "Tastolino Settings", 480 × 520, that posts
    // "tastolino.settingsWindowClosed" when it closes.
    static QWidget* placeholderWindow();

    // Opened at launch: from then on it exists for the whole process.
    void open();
    bool isOpen() const { return open_; }
    QString identifier() const;
    QPoint frameOrigin() const { return origin_; }
    QSize size() const { return QSize(1, 1); }
    bool isVisibleOnScreen() const { return false; }
    bool isReleasedWhenClosed() const { return false; }
    bool isExcludedFromWindowsMenu() const { return true; }
    int timesOrderedBack() const { return orderedBack_; }
    // Moves the frame to (−10000, −10000) and orders it back.
    void park();

    // The launcher's token for the next raise (from another launch of the program), passed to
    // the desktop with it; used once.
    void setActivationToken(const QString& token) { activationToken_ = token; }

    ActivationPolicy activationPolicy() const { return policy_; }
    int activations() const { return activations_; }
    // The window made by the factory, once it has been made (and while it exists).
    QWidget* settingsWindow() const { return window_; }
    int windowsMade() const { return windowsMade_; }

    static constexpr int activateDelayMs = 100;
    static constexpr int raiseDelayMs = 200;

signals:
    void activationPolicyChanged(SettingsHost::ActivationPolicy policy);
    // The settings window was found and raised at the end of an opening.
    void settingsWindowRaised(QWidget* window);

private:
    void openRequested();
    void setActivationPolicy(ActivationPolicy policy);
    // The toolkit's open-settings action: make the window once, show it.
    void openSettingsWindow();

    WindowFactory factory_;
    QPointer<QWidget> window_;
    bool open_ = false;
    QPoint origin_{-10000, -10000};
    int orderedBack_ = 0;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    int activations_ = 0;
    int windowsMade_ = 0;
    QString activationToken_;
};
