#pragma once

#include "Settings/SettingsTabContent.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class ArrowKeyFocusGroup;
class GlassButton;
class QCheckBox;
class QGraphicsOpacityEffect;
class QMenu;
class QSlider;
class QVBoxLayout;
class SettingsSection;
class SettingsText;
class SettingsView;
class SoundOutputRow;
class SoundPackRow;
class SwitchProfileRow;

// The Sound page of the settings window: the sound switch, the output volume and output, spatial
// audio and the profiles by brand, then the user's sound packs with the button that adds one.
// Without access or with sound off, the volume and output rows and the spatial audio section fade
// to 0.45 and take no input; the profile list always does.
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

    // The sound packs' part of the profile list (absent without a pack library).
    QWidget* soundPacksGroup() const { return packsGroup_; }
    const std::vector<SoundPackRow*>& soundPackRows() const { return packRows_; }
    GlassButton* addSoundPackButton() const { return addButton_; }
    // What "Add Sound Pack…" offers: an archive or a folder.
    QMenu* addSoundPackMenu() const { return addMenu_; }
    // The file chooser while it is open.
    QFileDialog* fileChooser() const { return fileChooser_; }
    // Says when the chosen pack is gone and the built-in profile plays instead.
    SettingsText* soundPackFallbackNote() const { return fallbackNote_; }
    // What went wrong with the last import or removal.
    SettingsText* soundPackErrorNote() const { return packError_; }

    // Asks before a pack is removed: true to remove. A dialog by default.
    using RemoveConfirmation = std::function<bool(const QString& name)>;
    void setRemoveConfirmation(RemoveConfirmation confirm) { confirmRemove_ = std::move(confirm); }

private:
    void refresh();
    QWidget* makeSoundPacksGroup();
    void enterListAt(QWidget* row);
    void rebuildSoundPackRows();
    void placeAddButtonLast();
    void chooseSoundPack(bool archive);
    void removeSoundPack(const QString& id, const QString& name);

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

    QWidget* packsGroup_ = nullptr;
    QVBoxLayout* packRowsColumn_ = nullptr;
    std::vector<SoundPackRow*> packRows_;
    SettingsText* fallbackNote_ = nullptr;
    SettingsText* emptyNote_ = nullptr;
    SettingsText* packError_ = nullptr;
    GlassButton* addButton_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QPointer<QFileDialog> fileChooser_;
    RemoveConfirmation confirmRemove_;
};
