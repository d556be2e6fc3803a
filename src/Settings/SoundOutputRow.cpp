#include "Settings/SoundOutputRow.h"

#include "Core/AppSettings.h"
#include "Settings/SettingsText.h"
#include "Sound/SoundPackManifest.h"
#include "UI/GlassMenuButton.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The server's descriptions are outside text (a device or another program names itself): read as
// pack names are, without control and direction characters.
QString readable(const QString& description) {
    return SoundPackManifest::cleanName(description);
}

// A menu takes "&" for the mark of a mnemonic.
QString asMenuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tooltip takes text that looks like markup for markup; this one shows it as it is.
QString plainToolTip(const QString& text) {
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

// The narrowest the entries are cut to, should the row be narrower still.
constexpr int narrowestEntry = 120;

} // namespace

SoundOutputRow::SoundOutputRow(AppSettings& settings, AudioOutputDevices* devices, QWidget* parent)
    : QWidget(parent), settings_(settings), devices_(devices), button_(new GlassMenuButton),
      note_(SettingsText::note(
          tr("Choosing an output needs a PulseAudio or PipeWire sound server."))),
      choices_(new QActionGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new SettingsText(tr("Output"), TextStyle::body));
    line->addStretch(1);
    line->addWidget(button_);
    column->addLayout(line);
    column->addWidget(note_);
    choices_->setExclusive(true);
    button_->menu()->setToolTipsVisible(true);
    connect(button_->menu(), &QMenu::aboutToShow, this, &SoundOutputRow::fitEntriesToRow);

    connect(&settings_, &AppSettings::changed, this, [this](AppSettings::Setting setting) {
        if (setting == AppSettings::Setting::outputDevice) {
            refresh();
        }
    });
    if (devices_ != nullptr) {
        connect(devices_, &AudioOutputDevices::changed, this, &SoundOutputRow::refresh);
    }
    refresh();
}

SoundOutputRow::~SoundOutputRow() {
    setWatching(false);
}

void SoundOutputRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setWatching(true);
}

void SoundOutputRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setWatching(false);
}

void SoundOutputRow::setWatching(bool watching) {
    if (watching == watching_ || devices_ == nullptr) {
        return;
    }
    watching_ = watching;
    if (watching) {
        devices_->watch();
    } else {
        devices_->unwatch();
    }
}

AudioOutputDevices::State SoundOutputRow::state() const {
    return devices_ != nullptr ? devices_->state() : AudioOutputDevices::State::unavailable;
}

void SoundOutputRow::refresh() {
    const AudioOutputDevices::State state = this->state();
    const std::optional<AudioOutputDevice>& chosen = settings_.outputDevice();
    const bool serverAnswers = state != AudioOutputDevices::State::unavailable;

    QMenu& menu = *button_->menu();
    menu.clear();
    const auto add = [&](const QString& title, bool checked, std::optional<AudioOutputDevice> to) {
        QAction* action = menu.addAction(asMenuText(title));
        // The whole name, for the tooltip and for cutting the entry to the row's width.
        action->setData(title);
        action->setToolTip(plainToolTip(title));
        action->setCheckable(true);
        action->setChecked(checked);
        // One of many, marked as the tray menu marks its choices.
        choices_->addAction(action);
        // Assigned once the menu is done with the action: the assignment rebuilds the menu.
        connect(
            action, &QAction::triggered, this,
            [this, to = std::move(to)] { settings_.setOutputDevice(to); }, Qt::QueuedConnection);
    };

    const QString systemDefault = tr("System Default");
    QString shown = systemDefault;
    add(systemDefault, !chosen || !serverAnswers, std::nullopt);
    if (serverAnswers) {
        bool chosenListed = false;
        if (devices_ != nullptr && !devices_->devices().empty()) {
            menu.addSeparator();
            for (const AudioOutputDevice& device : devices_->devices()) {
                const bool isChosen = chosen && chosen->name == device.name;
                chosenListed = chosenListed || isChosen;
                add(readable(device.description), isChosen, device);
                if (isChosen) {
                    shown = readable(device.description);
                }
            }
        }
        if (chosen && !chosenListed) {
            // Gone for now, or not heard of yet: kept checked, under the name it had.
            shown = state == AudioOutputDevices::State::available
                        ? tr("%1 (not connected)").arg(readable(chosen->description))
                        : readable(chosen->description);
            if (devices_ == nullptr || devices_->devices().empty()) {
                menu.addSeparator();
            }
            add(shown, true, chosen);
        }
    }
    button_->setText(shown);
    button_->setToolTip(plainToolTip(shown));
    button_->setEnabled(serverAnswers);
    button_->updateGeometry();
    button_->update();
    note_->setVisible(!serverAnswers);
}

void SoundOutputRow::fitEntriesToRow() {
    QMenu& menu = *button_->menu();
    const QFontMetrics metrics(menu.font());
    // Cut to the room the row leaves, then once more by what the menu's frame and marks add.
    int room = std::max(width(), narrowestEntry);
    for (int pass = 0; pass < 2; ++pass) {
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                action->setText(asMenuText(
                    metrics.elidedText(action->data().toString(), Qt::ElideRight, room)));
            }
        }
        const int excess = menu.sizeHint().width() - std::max(width(), narrowestEntry);
        if (excess <= 0) {
            break;
        }
        room = std::max(narrowestEntry / 2, room - excess);
    }
}
