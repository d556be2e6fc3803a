#pragma once

#include <QWidget>

#include <functional>

class SettingsView;

// The settings window, "Tastolino Settings": the settings view at its fixed 480 × 520 size. Made
// once and kept: closing hides it and announces "tastolino.settingsWindowClosed"; showing it
// again shows the same content, with its state. Main thread only.
//
// The tray menu's shortcuts work here too, Ctrl+, (settings) and Ctrl+Q (quit), beside Ctrl+W,
// which closes the window.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    SettingsView* view() const { return view_; }

    // What Ctrl+Q does; the application's quit by default.
    void setQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SettingsView* view_;
    std::function<void()> quit_;
};
