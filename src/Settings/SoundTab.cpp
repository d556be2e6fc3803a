#include "Settings/SoundTab.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Permissions/PermissionManager.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSection.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/SoundOutputRow.h"
#include "UI/ArrowKeyFocusGroup.h"
#include "UI/TextStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Draws `widget` and everything in it at `opacity`; at full opacity nothing is in between.
void setOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1.0);
}

} // namespace

SoundTab::SoundTab(SettingsView& view, QWidget* parent) : SettingsTabContent(parent), view_(view) {
    AppSettings& settings = view_.settings();

    addElement(new SettingsSection(tr("Keyboard Sounds"), [&] {
        enabledToggle_ = settingsToggle(tr("Enabled"));
        connect(enabledToggle_, &QCheckBox::clicked, this,
                [&settings](bool on) { settings.setEnableSound(on); });
        note_ = SettingsText::note({});
        return QList<QWidget*>{enabledToggle_, note_};
    }));

    addElement(new SettingsSection(tr("Volume"), [&] {
        volumeRow_ = new QWidget;
        auto* row = new QHBoxLayout(volumeRow_);
        row->setContentsMargins(0, 0, 0, 0);
        volumeSlider_ = new QSlider(Qt::Horizontal);
        volumeSlider_->setRange(0, sliderSteps);
        volumeSlider_->setSingleStep(arrowKeyStep);
        volumeSlider_->setPageStep(pageKeyStep);
        connect(volumeSlider_, &QSlider::valueChanged, this, [&settings](int value) {
            settings.setOutputVolume(static_cast<double>(value) / sliderSteps);
        });
        row->addWidget(volumeSlider_, 1);
        // Interface fonts set digits at one width by default: the number does not jitter.
        QFont digits = TextStyles::font(TextStyle::subheadline);
        digits.setWeight(QFont::Medium);
        volumePercent_ = new SettingsText(QString(), digits, TextColor::secondary);
        volumePercent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        volumePercent_->setFixedWidth(44);
        row->addWidget(volumePercent_);
        outputRow_ = new SoundOutputRow(settings, SharedInstance<AudioOutputDevices>::exists()
                                                      ? &SharedInstance<AudioOutputDevices>::get()
                                                      : nullptr);
        return QList<QWidget*>{volumeRow_, outputRow_};
    }));

    spatialSection_ = new SettingsSection(tr("Spatial Audio"), [&] {
        spatialToggle_ = settingsToggle(tr("Position keys in 3D space"));
        connect(spatialToggle_, &QCheckBox::clicked, this,
                [&settings](bool on) { settings.setEnableSpatialAudio(on); });
        return QList<QWidget*>{
            spatialToggle_,
            SettingsText::note(tr("Each key plays from its position on a virtual keyboard using "
                                  "HRTF. Works best with headphones and mono sound samples."))};
    });
    addElement(spatialSection_);

    profileRowNavigation_ = new ArrowKeyFocusGroup(this);
    addElement(new SettingsSection(tr("Switch Profile"), [&] {
        QList<QWidget*> groups;
        for (const SoundProfileBrandGroup& group : SoundProfileID::profilesGroupedByBrand()) {
            auto* box = new QWidget;
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(8);
            QFont brandFont = TextStyles::font(TextStyle::footnote);
            brandFont.setWeight(QFont::DemiBold);
            auto* brand =
                new SettingsText(utf8(group.brand).toUpper(), brandFont, TextColor::tertiary);
            brand->setContentsMargins(2, 0, 0, 0);
            column->addWidget(brand);
            for (const SoundProfileID profile : group.profiles) {
                auto* row = new SwitchProfileRow(
                    profile, false, [&settings, profile] { settings.setSelectedProfile(profile); });
                profileRows_.push_back(row);
                profileRowNavigation_->add(row);
                column->addWidget(row);
            }
            groups.append(box);
        }
        return groups;
    }));

    connect(&view_, &SettingsView::contentChanged, this, &SoundTab::refresh);
    refresh();
}

QString SoundTab::percentText(double volume) {
    // Truncated, in double precision: 0.29 × 100 is just below 29 and reads 28.
    const double percent = std::trunc(volume * 100.0);
    return QString::number(static_cast<long long>(percent)) + QStringLiteral("%");
}

double SoundTab::opacityOf(const QWidget* widget) {
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect != nullptr && effect->isEnabled() ? effect->opacity() : 1.0;
}

void SoundTab::refresh() {
    const AppSettings& settings = view_.settings();
    const bool access = view_.permissions().hasInputMonitoringAccess();
    const bool controls = view_.soundControlsEnabled();

    enabledToggle_->setChecked(settings.enableSound());
    enabledToggle_->setEnabled(access);
    if (!access) {
        note_->setText(tr("Input Access permission is required to play keyboard sounds."));
    } else if (!settings.enableSound()) {
        note_->setText(tr("Off — no switch sounds while typing. Turn on in General or here."));
    }
    note_->setVisible(!access || !settings.enableSound());

    {
        // The slider shows the setting; only the user's moves write it.
        const QSignalBlocker blocker(volumeSlider_);
        const int position = static_cast<int>(std::lround(settings.outputVolume() * sliderSteps));
        if (volumeSlider_->value() != position && !volumeSlider_->isSliderDown()) {
            volumeSlider_->setValue(position);
        }
    }
    volumeSlider_->setEnabled(controls);
    volumePercent_->setText(percentText(settings.outputVolume()));
    setOpacity(volumeRow_, controls ? 1.0 : dimmedOpacity);
    // Where the sound goes fades with its volume.
    outputRow_->setEnabled(controls);
    setOpacity(outputRow_, controls ? 1.0 : dimmedOpacity);

    spatialToggle_->setChecked(settings.enableSpatialAudio());
    spatialToggle_->setEnabled(controls);
    // The whole section, title included, fades and takes no input.
    spatialSection_->setEnabled(controls);
    setOpacity(spatialSection_, controls ? 1.0 : dimmedOpacity);

    for (SwitchProfileRow* row : profileRows_) {
        const bool selected = row->profile() == settings.selectedProfile();
        row->setSelected(selected);
        // Tab enters the list at the chosen profile, unless the keyboard is in the list already.
        if (selected && !profileRowNavigation_->rows().contains(QApplication::focusWidget())) {
            profileRowNavigation_->setEntry(row);
        }
    }
}
