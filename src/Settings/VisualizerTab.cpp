#include "Settings/VisualizerTab.h"

#include "Core/AppSettings.h"
#include "Permissions/PermissionManager.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSection.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/VisualizerPreviewKeyCaptureView.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/VisualizerPositionPicker.h"
#include "TypingVisualizer/VisualizerThemePicker.h"

#include <QHBoxLayout>

VisualizerTab::VisualizerTab(SettingsView& view, QWidget* parent)
    : SettingsTabContent(parent), view_(view), overlayAvailable_(OverlayPanel::canBeShownHere()) {
    AppSettings& settings = view_.settings();

    addElement(new SettingsSection(tr("Typing Visualizer"), [&] {
        statusRow_ = new SettingsStatusRow(tr("Status"), QString(), false);
        note_ = SettingsText::note({});
        return QList<QWidget*>{statusRow_, note_};
    }));

    addElement(new SettingsSection(tr("Position"), [&] {
        positionPicker_ = new VisualizerPositionPicker(settings.visualizerPosition(), false);
        connect(
            positionPicker_, &VisualizerPositionPicker::selectionAssigned, this,
            [&settings](VisualizerPosition position) { settings.setVisualizerPosition(position); });
        return QList<QWidget*>{positionPicker_};
    }));

    addElement(new SettingsSection(tr("Theme"), [&] {
        themePicker_ = new VisualizerThemePicker(settings.visualizerTheme(), false);
        connect(themePicker_, &VisualizerThemePicker::selectionAssigned, this,
                [&settings](VisualizerTheme theme) { settings.setVisualizerTheme(theme); });
        return QList<QWidget*>{themePicker_};
    }));

    addElement(new SettingsSection(tr("Preview"), [&] {
        // The keyboard centred across the card's width, 4 points above and below.
        auto* keyboardLine = new QWidget;
        auto* keyboardRow = new QHBoxLayout(keyboardLine);
        keyboardRow->setContentsMargins(0, 4, 0, 4);
        previewKeyboard_ =
            new KeyboardVisualizerView(view_.previewPressedKeyCodes(), settings.visualizerTheme(),
                                       keyCornerRadius, frameCornerRadius);
        keyboardRow->addWidget(previewKeyboard_, 0, Qt::AlignHCenter);

        captureBox_ = new VisualizerPreviewKeyCaptureView(
            [this](bool focused) { view_.setPreviewCaptureFocused(focused); },
            [this](std::uint16_t keyCode) { view_.insertPreviewKeyCode(keyCode); },
            [this](std::uint16_t keyCode) { view_.removePreviewKeyCode(keyCode); });
        return QList<QWidget*>{
            keyboardLine, captureBox_,
            SettingsText::note(tr("Click the box below and type to preview themes before "
                                  "enabling the overlay.")),
            // The box keeps Tab for the preview: the keyboard needs another way out.
            SettingsText::note(tr("Tab reaches the box too; Ctrl+Tab leaves it."))};
    }));

    connect(&view_, &SettingsView::contentChanged, this, &VisualizerTab::refresh);
    refresh();
}

void VisualizerTab::setOverlayAvailable(bool available) {
    overlayAvailable_ = available;
    refresh();
}

void VisualizerTab::refresh() {
    const AppSettings& settings = view_.settings();
    const bool access = view_.permissions().hasInputMonitoringAccess();
    const bool visualizer = settings.enableVisualizer();

    statusRow_->setStatus(visualizer ? tr("On") : tr("Off"), visualizer);
    if (!overlayAvailable_) {
        // Qt on Wayland where the compositor offers neither an overlay layer nor Xwayland: a
        // window there would take the focus and hide under full-screen windows.
        note_->setText(
            tr("This desktop cannot show the overlay: no layer above other windows, no Xwayland."));
    } else if (!access) {
        note_->setText(tr("Input Access permission is required to show the typing visualizer."));
    } else if (!visualizer) {
        note_->setText(tr("Off by default — turn on Typing Visualizer in the General tab when "
                          "you want the overlay."));
    } else {
        note_->setText(tr("Turn off in the General tab or from the tray menu."));
    }

    positionPicker_->setSelection(settings.visualizerPosition());
    positionPicker_->setEnabled(access && visualizer && overlayAvailable_);
    themePicker_->setSelection(settings.visualizerTheme());
    themePicker_->setEnabled(access && visualizer && overlayAvailable_);

    // The preview follows the theme and the held keys whatever the overlay does.
    previewKeyboard_->setTheme(settings.visualizerTheme());
    previewKeyboard_->setPressedKeyCodes(view_.previewPressedKeyCodes());
    captureBox_->updateAppearance(view_.previewCaptureFocused());
}
