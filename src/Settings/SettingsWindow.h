#pragma once

#include <QWidget>

class SettingsView;

// The settings window, "Tastolino Settings": the settings view at its fixed 480 × 520 size. Made
// once and kept: closing hides it and announces "tastolino.settingsWindowClosed"; showing it
// again shows the same content, with its state. Main thread only.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    SettingsView* view() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SettingsView* view_;
};
