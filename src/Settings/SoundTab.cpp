#include "Settings/SoundTab.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Permissions/PermissionManager.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSection.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/SoundOutputRow.h"
#include "Settings/SoundPackRemovalDialog.h"
#include "Sound/SoundPackLibrary.h"
#include "UI/ArrowKeyFocusGroup.h"
#include "UI/GlassButton.h"
#include "UI/TextStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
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

// A group's header in the profile list: small, semibold, faint, in upper case.
SettingsText* groupHeader(const QString& text) {
    QFont font = TextStyles::font(TextStyle::footnote);
    font.setWeight(QFont::DemiBold);
    auto* header = new SettingsText(text.toUpper(), font, TextColor::tertiary);
    header->setContentsMargins(2, 0, 0, 0);
    return header;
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
            column->addWidget(groupHeader(utf8(group.brand)));
            for (const SoundProfileID profile : group.profiles) {
                auto* row = new SwitchProfileRow(
                    profile, false, [&settings, profile] { settings.setSelectedProfile(profile); });
                profileRows_.push_back(row);
                profileRowNavigation_->add(row);
                column->addWidget(row);
            }
            groups.append(box);
        }
        if (view_.soundPacks() != nullptr) {
            groups.append(makeSoundPacksGroup());
        }
        return groups;
    }));
    // Only now do the packs' controls share a Tab path with the rest of the page.
    if (addButton_ != nullptr) {
        placeAddButtonLast();
    }

    connect(&view_, &SettingsView::contentChanged, this, &SoundTab::refresh);
    refresh();
}

QWidget* SoundTab::makeSoundPacksGroup() {
    SoundPackLibrary& library = *view_.soundPacks();
    AppSettings& settings = view_.settings();
    confirmRemove_ = [this](const QString& name) {
        return SoundPackRemovalDialog::confirm(name, window());
    };

    packsGroup_ = new QWidget;
    auto* column = new QVBoxLayout(packsGroup_);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    column->addWidget(groupHeader(tr("Your Sound Packs")));
    fallbackNote_ = SettingsText::note({}, TextColor::orange);
    column->addWidget(fallbackNote_);
    auto* rows = new QWidget;
    packRowsColumn_ = new QVBoxLayout(rows);
    packRowsColumn_->setContentsMargins(0, 0, 0, 0);
    packRowsColumn_->setSpacing(8);
    column->addWidget(rows);
    emptyNote_ = SettingsText::note(
        tr("Add your own switch sounds: a folder or a .zip or .tar.gz archive, in Tastolino's "
           "layout (key_01, space_01, …) or the community's (config.json)."));
    column->addWidget(emptyNote_);

    addButton_ = new GlassButton(tr("Add Sound Pack…"), GlassButton::Style::plain);
    addButton_->setSymbol("plus");
    addMenu_ = new QMenu(addButton_);
    // In the window's colours, which follow the program's scheme, like the Output menu.
    addMenu_->setAttribute(Qt::WA_WindowPropagation);
    addMenu_->setFont(TextStyles::font(TextStyle::body));
    connect(addMenu_->addAction(tr("Archive (.zip, .tar.gz)…")), &QAction::triggered, this,
            [this] { chooseSoundPack(true); });
    connect(addMenu_->addAction(tr("Folder…")), &QAction::triggered, this,
            [this] { chooseSoundPack(false); });
    connect(addButton_, &QAbstractButton::clicked, this, [this] {
        if (!addButton_->isBusy()) {
            addMenu_->popup(addButton_->mapToGlobal(QPoint(0, addButton_->height())));
        }
    });
    auto* addLine = new QHBoxLayout;
    addLine->setContentsMargins(0, 4, 0, 0);
    addLine->addWidget(addButton_);
    addLine->addStretch(1);
    column->addLayout(addLine);
    packError_ = SettingsText::note({}, TextColor::red);
    packError_->setVisible(false);
    column->addWidget(packError_);

    connect(&library, &SoundPackLibrary::packsChanged, this, [this] {
        rebuildSoundPackRows();
        refresh();
    });
    connect(&library, &SoundPackLibrary::playFailuresChanged, this, &SoundTab::refresh);
    connect(&library, &SoundPackLibrary::importStarted, this, [this] {
        addButton_->setBusy(true);
        packError_->setVisible(false);
    });
    connect(&library, &SoundPackLibrary::importFinished, this,
            [this, &settings](bool added, const QString& id, const QString&, const QString& error) {
                addButton_->setBusy(false);
                packError_->setText(error);
                packError_->setVisible(!added);
                // The reason sits below the button, where the page may end: brought into view.
                if (!added) {
                    scrollToShow(packError_);
                }
                // A pack just added is the one the user wants to hear.
                if (added) {
                    settings.setSelectedSoundPack(id);
                }
            });
    rebuildSoundPackRows();
    return packsGroup_;
}

void SoundTab::enterListAt(QWidget* row) {
    // Tab enters the list at the chosen row, unless the keyboard is in the list already.
    if (!profileRowNavigation_->rows().contains(QApplication::focusWidget())) {
        profileRowNavigation_->setEntry(row);
    }
}

void SoundTab::rebuildSoundPackRows() {
    for (SoundPackRow* row : packRows_) {
        // Out of the keyboard's way at once; gone once the events in flight are handled.
        row->hide();
        row->deleteLater();
    }
    packRows_.clear();
    AppSettings& settings = view_.settings();
    for (const SoundPack& pack : view_.soundPacks()->packs()) {
        auto* row = new SoundPackRow(
            pack.id, pack.name, false,
            [&settings, id = pack.id] { settings.setSelectedSoundPack(id); },
            [this, id = pack.id, name = pack.name] { removeSoundPack(id, name); });
        packRows_.push_back(row);
        packRowsColumn_->addWidget(row);
        // One list with the profiles above for the arrow keys.
        profileRowNavigation_->add(row);
    }
    emptyNote_->setVisible(packRows_.empty());
    placeAddButtonLast();
}

void SoundTab::placeAddButtonLast() {
    // Each row is made with its Remove button, so the two follow each other on the Tab path; but
    // rows made after the button come after it there. The button goes after the last Remove,
    // down the page as it reads: the list (entered at its chosen row), each Remove, then Add.
    // (The rows themselves are no stops of their own, and setTabOrder() takes only stops.)
    if (!packRows_.empty()) {
        QWidget::setTabOrder(packRows_.back()->removeButton(), addButton_);
    }
}

void SoundTab::chooseSoundPack(bool archive) {
    if (fileChooser_ != nullptr) {
        fileChooser_->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), archive ? tr("Add Sound Pack from an Archive")
                                                     : tr("Add Sound Pack from a Folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    if (archive) {
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters(
            {tr("Sound pack archives (*.zip *.tar.gz *.tgz)"), tr("All files (*)")});
    } else {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    }
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty()) {
            view_.soundPacks()->importPack(std::filesystem::path(path.toStdString()));
        }
    });
    fileChooser_ = dialog;
    dialog->open();
}

void SoundTab::removeSoundPack(const QString& id, const QString& name) {
    if (confirmRemove_ && !confirmRemove_(name)) {
        return;
    }
    AppSettings& settings = view_.settings();
    // Back to the built-in profile first: the engine lets go of the pack before it goes.
    if (settings.selectedSoundPack() == id) {
        settings.setSelectedSoundPack(QString());
    }
    QString error;
    const bool removed = view_.soundPacks()->removePack(id, error);
    packError_->setText(error);
    packError_->setVisible(!removed);
    if (!removed) {
        scrollToShow(packError_);
    }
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

    // A chosen pack that is not there plays the built-in profile, which shows as chosen.
    const SoundPackLibrary* packs = view_.soundPacks();
    const QString& packID = settings.selectedSoundPack();
    const bool packPlays = packs != nullptr && !packID.isEmpty() && packs->find(packID) != nullptr;
    for (SwitchProfileRow* row : profileRows_) {
        const bool selected = !packPlays && row->profile() == settings.selectedProfile();
        row->setSelected(selected);
        if (selected) {
            enterListAt(row);
        }
    }
    for (SoundPackRow* row : packRows_) {
        const bool selected = packPlays && row->packID() == packID;
        row->setSelected(selected);
        if (selected) {
            enterListAt(row);
        }
    }
    if (fallbackNote_ != nullptr) {
        const QString builtIn = utf8(settings.selectedProfile().switchName());
        const QString failure = packPlays ? packs->playFailure(packID) : QString();
        if (!packID.isEmpty() && !packPlays) {
            fallbackNote_->setText(
                tr("The sound pack “%1” is not in the packs folder any more; %2 plays instead.")
                    .arg(packID, builtIn));
        } else if (!failure.isEmpty()) {
            fallbackNote_->setText(tr("“%1” cannot be played. %2 %3 plays instead.")
                                       .arg(packs->find(packID)->name, failure, builtIn));
        }
        fallbackNote_->setVisible((!packID.isEmpty() && !packPlays) || !failure.isEmpty());
    }
}
