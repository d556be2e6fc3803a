#pragma once

#include "Settings/SettingsTabContent.h"

#include <QString>

#include <vector>

class ArrowKeyFocusGroup;
class QCheckBox;
class QGraphicsOpacityEffect;
class QSlider;
class SettingsSection;
class SettingsText;
class SettingsView;
class SoundOutputRow;
class SwitchProfileRow;

// The Sound page of the settings window: the sound switch, the output volume and output, spatial
// audio and the profiles by brand. Without access or with sound off, the volume and output rows
// and the spatial audio section fade to 0.45 and take no input; the profile list always does.
class SoundTab : public SettingsTabContent {
    Q_OBJECT

public:
    static constexpr double dimmedOpacity = 0.45;
    // Slider steps over 0...1: each one is assigned while dragging.
    static constexpr int sliderSteps = 1000;
    // What an arrow key and Page Up or Down move the volume by: 1 % and 10 %.
    static constexpr int arrowKeyStep = sliderSteps / 100;
    static constexpr int pageKeyStep = sliderSteps / 10;

    explicit SoundTab(SettingsView& view, QWidget* parent = nullptr);

    // The volume as a whole percentage, truncated: 0.756 reads "75%", 0.29 reads "28%".
    static QString percentText(double volume);

    QCheckBox* enabledToggle() const { return enabledToggle_; }
    SettingsText* note() const { return note_; }
    QWidget* volumeRow() const { return volumeRow_; }
    QSlider* volumeSlider() const { return volumeSlider_; }
    SettingsText* volumePercent() const { return volumePercent_; }
    // Under the volume: where the sound goes.
    SoundOutputRow* outputRow() const { return outputRow_; }
    SettingsSection* spatialSection() const { return spatialSection_; }
    QCheckBox* spatialToggle() const { return spatialToggle_; }
    const std::vector<SwitchProfileRow*>& profileRows() const { return profileRows_; }
    // How the keyboard walks the profile list; rows added to the list later join it here.
    ArrowKeyFocusGroup* profileRowNavigation() const { return profileRowNavigation_; }
    // The opacity a dimmable part is drawn at now.
    static double opacityOf(const QWidget* widget);

private:
    void refresh();

    SettingsView& view_;
    QCheckBox* enabledToggle_ = nullptr;
    SettingsText* note_ = nullptr;
    QWidget* volumeRow_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    SettingsText* volumePercent_ = nullptr;
    SoundOutputRow* outputRow_ = nullptr;
    SettingsSection* spatialSection_ = nullptr;
    QCheckBox* spatialToggle_ = nullptr;
    std::vector<SwitchProfileRow*> profileRows_;
    ArrowKeyFocusGroup* profileRowNavigation_ = nullptr;
};
