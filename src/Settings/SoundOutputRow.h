#pragma once

#include "platform/audio/AudioOutputDevices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AppSettings;
class GlassMenuButton;
class QActionGroup;
class SettingsText;

// The Sound page's choice of where the key sounds go: "Output" and a menu of the sound server's
// outputs by the names people read, "System Default" first, the chosen one checked. Choosing one
// assigns it to the settings. A chosen output the server does not offer now reads
// "<name> (not connected)"; the sound plays on the default output meanwhile. Without a sound
// server that lets us choose, the menu shows "System Default" only, disabled, over a one-line
// note. The outputs' names come from outside: shown as text, cut to the row's width with the
// whole name in the tooltip.
//
// The list of outputs follows the server only while the row is shown.
class SoundOutputRow : public QWidget {
    Q_OBJECT

public:
    // `devices` may be null: then there is nothing to choose from, as without a server.
    SoundOutputRow(AppSettings& settings, AudioOutputDevices* devices, QWidget* parent = nullptr);
    ~SoundOutputRow() override;

    GlassMenuButton* menuButton() const { return button_; }
    // Shown only without a sound server.
    SettingsText* note() const { return note_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    // Cuts the menu's entries to the row's width, just before it opens.
    void fitEntriesToRow();
    void setWatching(bool watching);
    AudioOutputDevices::State state() const;

    AppSettings& settings_;
    QPointer<AudioOutputDevices> devices_;
    bool watching_ = false;
    GlassMenuButton* button_;
    SettingsText* note_;
    QActionGroup* choices_;
};
