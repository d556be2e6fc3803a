#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

// Waits for somewhere to put a tray icon: a StatusNotifier host (over D-Bus, registered with
// org.kde.StatusNotifierWatcher) or an XEmbed system tray (the owner of the screen's
// _NET_SYSTEM_TRAY_S<n> selection). At login the panel often starts after the program, and Qt
// decides only once per process whether a tray exists, so the icon is made only after this says
// so. Never blocks: the bus is asked asynchronously and the X selection is looked at on a timer.
// Main thread only.
class TrayHostWatch : public QObject {
    Q_OBJECT

public:
    enum class Kind { none, statusNotifier, xembed };

    explicit TrayHostWatch(QObject* parent = nullptr);
    ~TrayHostWatch() override;

    // Starts looking; found() or timedOut() follows exactly once. `waitMs` below 0 takes the
    // default (10 s, or TASTOLINO_TRAY_WAIT_MS when set, which only tests use).
    void start(int waitMs = -1);

    Kind kind() const { return kind_; }
    bool isWaiting() const { return deadline_.isActive(); }

    static constexpr int defaultWaitMs = 10000;
    static constexpr int pollIntervalMs = 200;
    static int configuredWaitMs();

    // One look, now: what a tray would be made over (a StatusNotifier host first, as Qt picks).
    static Kind lookNow();

signals:
    void found(TrayHostWatch::Kind kind);
    void timedOut();

private slots:
    void hostRegistered();

private:
    void poll();
    void askWatcher();
    void finish(Kind kind);

    struct XDisplay;
    std::unique_ptr<XDisplay> display_;
    QTimer poller_;
    QTimer deadline_;
    Kind kind_ = Kind::none;
    bool askingWatcher_ = false;
    bool done_ = false;
};
