#pragma once

#include "Settings/SettingsTabContent.h"

class KeyboardVisualizerView;
class SettingsStatusRow;
class SettingsText;
class SettingsView;
class VisualizerPositionPicker;
class VisualizerPreviewKeyCaptureView;
class VisualizerThemePicker;

// The Visualizer page of the settings window: the overlay's state, its position and theme, and a
// preview keyboard that lights the keys typed into the box below it. The preview needs neither
// access nor the overlay: it reads the keys sent to this window.
class VisualizerTab : public SettingsTabContent {
    Q_OBJECT

public:
    static constexpr double keyCornerRadius = 5.0;
    static constexpr double frameCornerRadius = 14.0;

    explicit VisualizerTab(SettingsView& view, QWidget* parent = nullptr);

    SettingsStatusRow* statusRow() const { return statusRow_; }
    SettingsText* note() const { return note_; }
    VisualizerPositionPicker* positionPicker() const { return positionPicker_; }
    VisualizerThemePicker* themePicker() const { return themePicker_; }
    KeyboardVisualizerView* previewKeyboard() const { return previewKeyboard_; }
    VisualizerPreviewKeyCaptureView* captureBox() const { return captureBox_; }

    // Whether this desktop can show the overlay (asked of the overlay once); a stand-in for tests
    // and pictures of the other case.
    bool isOverlayAvailable() const { return overlayAvailable_; }
    void setOverlayAvailable(bool available);

private:
    void refresh();

    SettingsView& view_;
    SettingsStatusRow* statusRow_ = nullptr;
    SettingsText* note_ = nullptr;
    VisualizerPositionPicker* positionPicker_ = nullptr;
    VisualizerThemePicker* themePicker_ = nullptr;
    KeyboardVisualizerView* previewKeyboard_ = nullptr;
    VisualizerPreviewKeyCaptureView* captureBox_ = nullptr;
    bool overlayAvailable_;
};
