#include "Settings/GeneralTab.h"

#include "Core/AppSettings.h"
#include "Permissions/GrantProblemNote.h"
#include "Permissions/InstallLocation.h"
#include "Permissions/InstallRelocationCard.h"
#include "Permissions/LaunchAtLoginManager.h"
#include "Permissions/PermissionManager.h"
#include "Settings/SettingsAppHeader.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSection.h"
#include "Settings/SettingsSetupBanner.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "UI/GlassButton.h"
#include "UI/Palette.h"
#include "platform/session/SessionPlatform.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// A button at the leading edge of a full-width line, 4 points below what comes before it.
QWidget* buttonLine(QWidget* button) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    row->addWidget(button);
    row->addStretch(1);
    return line;
}

// A footnote whose lines stand 2 points further apart than the font's own spacing.
class SpacedNote : public SettingsText {
public:
    explicit SpacedNote(const QString& text)
        : SettingsText(text, TextStyle::footnote, TextColor::secondary) {
        setWordWrap(true);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return static_cast<int>(std::ceil(layoutText(width)->boundingRect().height()));
    }
    QSize sizeHint() const override {
        return QSize(SettingsText::sizeHint().width(), heightForWidth(width()));
    }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(resolve(textColor(), Palette::current()));
        layoutText(width())->draw(&painter, QPointF(0, 0));
    }

private:
    static constexpr double extraLineSpacing = 2;

    std::unique_ptr<QTextLayout> layoutText(int width) const {
        auto layout = std::make_unique<QTextLayout>(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height() + extraLineSpacing;
        }
        layout->endLayout();
        return layout;
    }
};

} // namespace

GeneralTab::InstallFacts GeneralTab::InstallFacts::current() {
    InstallFacts facts;
    facts.isInApplications = InstallLocation::isInApplications();
    facts.isDevelopmentBuild = !facts.isInApplications && InstallLocation::isDevelopmentBuild();
    facts.displayLabel = InstallLocation::displayLabel();
    return facts;
}

GeneralTab::GeneralTab(SettingsView& view, QWidget* parent)
    : GeneralTab(view, InstallFacts::current(), parent) {}

GeneralTab::GeneralTab(SettingsView& view, InstallFacts install, QWidget* parent)
    : SettingsTabContent(parent), view_(view), install_(std::move(install)),
      hotkeysNeedInputAccess_(SessionPlatform::isWayland(SessionPlatform::current())) {
    AppSettings& settings = view_.settings();
    PermissionManager& permissions = view_.permissions();
    const bool relocation = install_.relocationOffered();

    addElement(new SettingsAppHeader);

    // The top slot: the offer to move, else the access banner while access is missing.
    if (relocation) {
        topRelocationCard_ = new InstallRelocationCard(InstallRelocationCard::Style::standalone,
                                                       true, install_.displayLabel);
        addElement(topRelocationCard_);
    } else {
        setupBanner_ = new SettingsSetupBanner(permissions);
        addElement(setupBanner_);
        // Pressed before its own: the banner's button comes first on the page.
        connect(setupBanner_->grantButton(), &QAbstractButton::pressed, this, [this] {
            setupBanner_->grantProblemNote()->setActive(true);
            grantProblemNote_->setActive(false);
        });
    }

    // Changes that cannot be saved are lost at the next start: said here, not only on stderr.
    saveProblemNote_ = SettingsText::note({}, TextColor::red);
    addElement(saveProblemNote_);

    addElement(new SettingsSection(tr("General"), [&] {
        enabledToggle_ = settingsToggle(tr("Enable Tastolino"));
        connect(enabledToggle_, &QCheckBox::clicked, this,
                [&settings](bool on) { settings.setIsEnabled(on); });
        explanation_ = SettingsText::note({});
        soundToggle_ = settingsToggle(tr("Keyboard Sounds"));
        connect(soundToggle_, &QCheckBox::clicked, this,
                [&settings](bool on) { settings.setEnableSound(on); });
        visualizerToggle_ = settingsToggle(tr("Typing Visualizer"));
        connect(visualizerToggle_, &QCheckBox::clicked, this,
                [&settings](bool on) { settings.setEnableVisualizer(on); });
        featureNote_ = SettingsText::note({});
        launchAtLoginToggle_ = settingsToggle(tr("Launch at Login"));
        connect(launchAtLoginToggle_, &QCheckBox::clicked, this, &GeneralTab::setLaunchAtLogin);
        launchAtLoginError_ = SettingsText::note({}, TextColor::red);
        accessRow_ = new SettingsStatusRow(tr("Input Access"), tr("Required"), false);
        grantButton_ = new SettingsProminentButton(tr("Grant Access"));
        connect(grantButton_, &QAbstractButton::clicked, this, [this, &permissions] {
            // The reason a grant fails shows under the button that started it, once per page.
            if (setupBanner_ != nullptr) {
                setupBanner_->grantProblemNote()->setActive(false);
            }
            grantProblemNote_->setActive(true);
            permissions.requestAccess();
            permissions.openInputMonitoringSettings();
        });
        grantLine_ = buttonLine(grantButton_);
        grantProblemNote_ = new GrantProblemNote(permissions);
        // With the banner on the page, its note speaks until the row's button is pressed.
        grantProblemNote_->setActive(setupBanner_ == nullptr);
        // Granting installs a device rule for good: the user can take it back here.
        revokeButton_ = new GlassButton(tr("Revoke Access"), GlassButton::Style::plain);
        connect(revokeButton_, &QAbstractButton::clicked, this,
                [&permissions] { permissions.revokeAccess(); });
        revokeLine_ = buttonLine(revokeButton_);
        revokeProblemNote_ = new GrantProblemNote(permissions, InputAccess::Request::revoke);
        return QList<QWidget*>{enabledToggle_,    explanation_,         settingsDivider(),
                               soundToggle_,      visualizerToggle_,    featureNote_,
                               settingsDivider(), launchAtLoginToggle_, launchAtLoginError_,
                               settingsDivider(), accessRow_,           grantLine_,
                               grantProblemNote_, revokeLine_,          revokeProblemNote_};
    }));

    addElement(new SettingsSection(tr("Install Location"), [&] {
        folderRow_ = new SettingsValueRow(tr("Current Folder"), install_.displayLabel);
        if (relocation) {
            embeddedRelocationCard_ = new InstallRelocationCard(
                InstallRelocationCard::Style::embedded, true, install_.displayLabel);
            return QList<QWidget*>{folderRow_, embeddedRelocationCard_};
        }
        installNote_ = SettingsText::note(tr("Keeping Tastolino in Applications makes Input "
                                             "Access setup more predictable."));
        return QList<QWidget*>{folderRow_, installNote_};
    }));

    addElement(new SettingsSection(tr("Quick Hotkeys"), [&] {
        auto* rows = new QWidget;
        hotkeyRows_ = rows;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        // Fixed texts: the two hot keys are not configurable.
        column->addWidget(new QuickHotkeyRow("power", QStringLiteral("Toggle Tastolino"),
                                             QStringLiteral("Control + Alt + Super + E")));
        column->addWidget(
            new QuickHotkeyRow("speaker.wave.2", QStringLiteral("Next Sound Profile"),
                               QStringLiteral("Control + Alt + Super + Right Arrow")));
        hotkeyNote_ = SettingsText::note(tr("Unavailable until Input Access is granted: on "
                                            "Wayland, Tastolino reads the hot keys from the "
                                            "keyboards themselves."),
                                         TextColor::orange);
        return QList<QWidget*>{
            rows, hotkeyNote_,
            SettingsText::note(tr("Hotkey customization can be added in a later version."))};
    }));

    addElement(new SettingsSection(tr("Privacy"), [&] {
        return QList<QWidget*>{
            new SpacedNote(tr("Tastolino only reads virtual key codes to play sounds. It never "
                              "captures, stores, or transmits typed text."))};
    }));

    connect(&view_, &SettingsView::contentChanged, this, &GeneralTab::refresh);
    connect(&settings, &AppSettings::saveProblemChanged, this, &GeneralTab::refresh);
    refresh();
}

void GeneralTab::setHotkeysNeedInputAccess(bool need) {
    hotkeysNeedInputAccess_ = need;
    refresh();
}

bool GeneralTab::hotkeysAvailable() const {
    return !hotkeysNeedInputAccess_ || view_.permissions().hasInputMonitoringAccess();
}

void GeneralTab::setLaunchAtLogin(bool enabled) {
    AppSettings& settings = view_.settings();
    view_.setLaunchAtLoginError(std::nullopt);
    if (const auto failure = LaunchAtLoginManager::setEnabled(enabled)) {
        // The toggle shows what the desktop really has, and why it did not change.
        settings.setLaunchAtLogin(LaunchAtLoginManager::isEnabled());
        view_.setLaunchAtLoginError(*failure);
    } else {
        settings.setLaunchAtLogin(enabled);
    }
    refresh();
}

void GeneralTab::refresh() {
    const AppSettings& settings = view_.settings();
    const bool access = view_.permissions().hasInputMonitoringAccess();
    const bool enabled = settings.isEnabled();

    if (setupBanner_ != nullptr) {
        setupBanner_->setVisible(!access);
    }

    enabledToggle_->setChecked(enabled);
    enabledToggle_->setEnabled(access);
    if (!access) {
        explanation_->setText(
            tr("Input Access is required to play keyboard sounds and show the visualizer."));
    } else if (enabled) {
        explanation_->setText(tr("Pauses everything at once. Use the feature toggles below to "
                                 "turn off sound or the visualizer individually."));
    } else {
        explanation_->setText(
            tr("Tastolino is paused. Turn this on to resume your selected features."));
    }

    soundToggle_->setChecked(settings.enableSound());
    soundToggle_->setEnabled(access);
    visualizerToggle_->setChecked(settings.enableVisualizer());
    visualizerToggle_->setEnabled(access);

    const bool sound = settings.enableSound();
    const bool visualizer = settings.enableVisualizer();
    const bool showsFeatureNote = access && enabled && !(sound && visualizer);
    if (showsFeatureNote) {
        if (!sound && !visualizer) {
            featureNote_->setText(
                tr("Both features are off — Tastolino is not listening for key presses."));
            featureNote_->setTextColor(TextColor::orange);
        } else if (!sound) {
            featureNote_->setText(tr("Keyboard sounds are off. The visualizer can still run."));
            featureNote_->setTextColor(TextColor::secondary);
        } else {
            featureNote_->setText(tr("Visualizer is off. Keyboard sounds can still play."));
            featureNote_->setTextColor(TextColor::secondary);
        }
    }
    featureNote_->setVisible(showsFeatureNote);

    launchAtLoginToggle_->setChecked(settings.launchAtLogin());
    saveProblemNote_->setText(settings.saveProblem());
    saveProblemNote_->setVisible(!settings.saveProblem().isEmpty());

    const auto& message = view_.launchAtLoginError();
    launchAtLoginError_->setText(message.value_or(QString()));
    launchAtLoginError_->setVisible(message.has_value());

    accessRow_->setStatus(access ? tr("Granted") : tr("Required"), access);
    grantLine_->setVisible(!access);
    // Only where this program's rule gave the access: an X11 session has it without one.
    const bool canRevoke = access && view_.permissions().canRevokeAccess();
    revokeLine_->setVisible(canRevoke);
    revokeProblemNote_->setActive(canRevoke);

    // Listed as they are, faded, with the reason while they cannot fire.
    const bool hotkeys = hotkeysAvailable();
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(hotkeyRows_->graphicsEffect());
    if (fade == nullptr) {
        fade = new QGraphicsOpacityEffect(hotkeyRows_);
        fade->setOpacity(unavailableOpacity);
        hotkeyRows_->setGraphicsEffect(fade);
    }
    fade->setEnabled(!hotkeys);
    hotkeyNote_->setVisible(!hotkeys);
}
