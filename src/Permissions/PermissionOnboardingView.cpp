#include "Permissions/PermissionOnboardingView.h"

#include "Core/AppSettings.h"
#include "Permissions/GrantProblemNote.h"
#include "Permissions/InstallLocation.h"
#include "Permissions/InstallRelocationCard.h"
#include "Permissions/OnboardingPieces.h"
#include "Permissions/PermissionManager.h"
#include "UI/GlassButton.h"
#include "UI/GlassCard.h"
#include "UI/OutsetWidgetItem.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "platform/session/SessionPlatform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A one-pixel line across the window in the separator colour.
class Divider : public QWidget {
public:
    explicit Divider(QColor colour) : colour_(std::move(colour)) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

QWidget* column(int spacing, QMargins margins, const QList<QWidget*>& items,
                Qt::Alignment alignment = {}) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    for (QWidget* item : items) {
        // The install card keeps room for its shadow around its place.
        if (auto* card = qobject_cast<InstallRelocationCard*>(item)) {
            card->setParent(box);
            layout->addItem(new OutsetWidgetItem(card, card->outsets()));
        } else {
            layout->addWidget(item, 0, alignment);
        }
    }
    return box;
}

} // namespace

PermissionOnboardingView::Environment PermissionOnboardingView::Environment::system() {
    Environment environment;
    environment.needsRelocation = [] {
        return InstallLocation::needsRelocation();
    };
    environment.isWayland = SessionPlatform::isWayland(SessionPlatform::current());
    return environment;
}

PermissionOnboardingView::PermissionOnboardingView(PermissionManager& permissions,
                                                   AppSettings& settings, Environment environment,
                                                   QWidget* parent)
    : QWidget(parent), permissions_(permissions), settings_(settings),
      environment_(std::move(environment)), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setFixedWidth(width);
    // It holds the focus as the window opens, for Return and Escape (setFocus() needs no policy),
    // but is no stop on the Tab path, where it would show nothing: Tab goes between the buttons.
    setFocusPolicy(Qt::NoFocus);
    connect(&permissions_, &PermissionManager::hasInputMonitoringAccessWillChange, this,
            &PermissionOnboardingView::accessWillChange);
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::schemeChanged, this,
            [this] { refreshContent(); });
    rebuild(currentState());
}

PermissionOnboardingView::State PermissionOnboardingView::currentState() const {
    State state;
    state.needsRelocation = environment_.needsRelocation && environment_.needsRelocation();
    state.hasAccess = permissions_.hasInputMonitoringAccess();
    state.accessibilityOnly = permissions_.hasAccessibilityOnly();
    state.isDark = Palette::current().isDark;
    state.trayMissing = trayMissing_;
    return state;
}

void PermissionOnboardingView::setTrayMissing(bool missing) {
    trayMissing_ = missing;
    refreshContent();
}

void PermissionOnboardingView::completeOnboarding() {
    // Recorded first: the window must not come back at the next launch, however it goes.
    settings_.setHasCompletedPermissionOnboarding(true);
    emit dismissRequested();
}

void PermissionOnboardingView::accessWillChange(bool newValue) {
    // Only a change counts: access that was there when the window opened leaves it open. The
    // manager still holds the old value while it announces the new one.
    const bool changed = newValue != permissions_.hasInputMonitoringAccess();
    if (changed && newValue && isVisible() &&
        !(environment_.needsRelocation && environment_.needsRelocation())) {
        completeOnboarding();
    }
    // Made again once the value is stored, and never under a button that is still handling its
    // click.
    if (!refreshPosted_) {
        refreshPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refreshPosted_ = false;
                refreshContent();
            },
            Qt::QueuedConnection);
    }
}

void PermissionOnboardingView::refreshContent() {
    const State state = currentState();
    if (!(state == shown_)) {
        rebuild(state);
    }
}

void PermissionOnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    permissions_.refreshAccessStatus();
    refreshContent();
}

void PermissionOnboardingView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (skipButton_ != nullptr) {
            skipButton_->click();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mainButton_ != nullptr) {
            mainButton_->click();
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PermissionOnboardingView::grantAccess() {
    permissions_.requestAccess();
    permissions_.openInputMonitoringSettings();
}

void PermissionOnboardingView::rebuild(const State& state) {
    shown_ = state;
    if (content_ != nullptr) {
        // Out of the view at once; deleted later, as a click on one of its buttons may still be
        // on its way out.
        column_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    card_ = nullptr;
    skipButton_ = nullptr;
    mainButton_ = nullptr;
    grantProblemNote_ = nullptr;

    const Palette palette = Palette::forScheme(state.isDark);
    // The card of its own, with the manual route: moving comes before granting.
    card_ = state.needsRelocation
                ? new InstallRelocationCard(InstallRelocationCard::Style::standalone, true)
                : makePermissionCard(state);
    if (auto* relocation = qobject_cast<InstallRelocationCard*>(card_)) {
        // A failed move adds its reason to the card: the window grows to show it.
        connect(relocation, &InstallRelocationCard::movingChanged, this, [this] {
            updateGeometry();
            emit contentChanged();
        });
    }
    QList<QWidget*> body{card_, makePrivacyNote(state)};
    if (state.trayMissing) {
        body.append(OnboardingPieces::text(
            tr("No tray on this desktop: launch Tastolino again to open its settings."),
            TextStyle::footnote, palette.secondary));
    }
    content_ =
        column(0, {},
               {makeHeader(state), divider(state), column(20, QMargins(24, 24, 24, 24), body),
                divider(state), makeFooter(state)});
    column_->addWidget(content_);
    // Shown now rather than at the next turn of the event loop, so that the window's height is
    // worked out with it.
    content_->show();
    column_->activate();
    updateGeometry();
    emit contentChanged();
}

QWidget* PermissionOnboardingView::divider(const State& state) {
    return new Divider(Palette::forScheme(state.isDark).separator);
}

QWidget* PermissionOnboardingView::makeHeader(const State& state) {
    const Palette palette = Palette::forScheme(state.isDark);
    QLabel* title = OnboardingPieces::text(tr("Welcome to Tastolino"), TextStyle::title2,
                                           palette.primary, QFont::DemiBold);
    QLabel* subtitle =
        OnboardingPieces::text(tr("Mechanical keyboard sounds for every key you press."),
                               TextStyle::subheadline, palette.secondary);
    for (QLabel* text : {title, subtitle}) {
        text->setAlignment(Qt::AlignHCenter);
    }
    auto* header =
        column(12, QMargins(32, 32, 32, 24),
               {new OnboardingPieces::Symbol("keyboard", SymbolImage::boxSize(44), palette.accent),
                title, subtitle});
    static_cast<QVBoxLayout*>(header->layout())
        ->setAlignment(header->layout()->itemAt(0)->widget(), Qt::AlignHCenter);
    return header;
}

QWidget* PermissionOnboardingView::makePermissionCard(const State& state) {
    const Palette palette = Palette::forScheme(state.isDark);
    return new GlassCard([&] {
        auto* titleRow = new QWidget;
        auto* row = new QHBoxLayout(titleRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(OnboardingPieces::label("hand.tap", tr("Input Access"), TextStyle::headline,
                                               palette.primary, QFont::DemiBold),
                       0, Qt::AlignVCenter);
        row->addStretch(1);
        QWidget* badge = nullptr;
        if (state.hasAccess) {
            badge =
                OnboardingPieces::label("checkmark.circle.fill", tr("Granted"), TextStyle::caption,
                                        OnboardingPieces::green(state.isDark), QFont::Medium);
        } else {
            badge = new OnboardingPieces::CapsuleBadge(tr("Required"),
                                                       OnboardingPieces::orange(state.isDark));
        }
        badge->setObjectName(QStringLiteral("statusBadge"));
        row->addWidget(badge, 0, Qt::AlignVCenter);

        QList<QWidget*> elements{
            titleRow,
            OnboardingPieces::text(tr("Tastolino needs this permission to detect key presses "
                                      "system-wide and play switch sounds."),
                                   TextStyle::subheadline, palette.secondary)};
        if (!state.hasAccess) {
            QList<QWidget*> steps;
            if (state.accessibilityOnly) {
                auto* note = OnboardingPieces::text(
                    tr("Accessibility is enabled, but Tastolino needs Input Monitoring — a "
                       "separate permission."),
                    TextStyle::caption, OnboardingPieces::orange(state.isDark));
                note->setObjectName(QStringLiteral("accessibilityOnlyNote"));
                steps.append(note);
            }
            // Shown as they are, like the button title they name.
            steps.append(OnboardingPieces::step(
                1, QStringLiteral("Click \"%1\" below").arg(tr("Grant Access")), state.isDark));
            steps.append(OnboardingPieces::step(
                2,
                QStringLiteral("Confirm with your password to let Tastolino read keyboard "
                               "events"),
                state.isDark));
            steps.append(OnboardingPieces::step(
                3, QStringLiteral("Return here — Tastolino will start automatically"),
                state.isDark));
            if (environment_.isWayland) {
                // Wayland gives no program the keys of others: the keyboards are read
                // directly, which needs one grant for this user, given once.
                auto* note = OnboardingPieces::text(
                    tr("On Wayland, Tastolino reads the keyboards themselves. \"Grant Access\" "
                       "asks for your password once to allow that for your user; no new login "
                       "is needed."),
                    TextStyle::caption, palette.secondary);
                note->setObjectName(QStringLiteral("waylandNote"));
                steps.append(note);
            }
            auto* stepColumn = column(8, QMargins(0, 4, 0, 0), steps);
            stepColumn->setObjectName(QStringLiteral("steps"));
            elements.append(stepColumn);
        }
        return elements;
    });
}

QWidget* PermissionOnboardingView::makePrivacyNote(const State& state) {
    const Palette palette = Palette::forScheme(state.isDark);
    auto* note = column(
        8, {},
        {OnboardingPieces::label("lock.shield", tr("Your privacy"), TextStyle::headline,
                                 palette.primary, QFont::DemiBold),
         OnboardingPieces::text(tr("Tastolino only reads virtual key codes to play sounds. It "
                                   "never captures, stores, or transmits what you type."),
                                TextStyle::caption, palette.secondary)});
    static_cast<QVBoxLayout*>(note->layout())
        ->setAlignment(note->layout()->itemAt(0)->widget(), Qt::AlignLeft);
    return note;
}

QWidget* PermissionOnboardingView::makeFooter(const State& state) {
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    skipButton_ = new GlassButton(tr("Skip for Now"), GlassButton::Style::plain);
    connect(skipButton_, &QAbstractButton::clicked, this,
            &PermissionOnboardingView::completeOnboarding);
    // Tab reaches both buttons; Space presses the one with the ring, while Return and Escape
    // stay the window's (a button passes them on).
    if (state.needsRelocation) {
        row->addStretch(1);
        row->addWidget(skipButton_);
        row->addStretch(1);
        return footer;
    }
    row->addWidget(skipButton_);
    row->addStretch(1);
    if (state.hasAccess) {
        mainButton_ = new GlassButton(tr("Get Started"), GlassButton::Style::prominent);
        connect(mainButton_, &QAbstractButton::clicked, this,
                &PermissionOnboardingView::completeOnboarding);
    } else {
        mainButton_ = new GlassButton(tr("Grant Access"), GlassButton::Style::prominent);
        connect(mainButton_, &QAbstractButton::clicked, this,
                &PermissionOnboardingView::grantAccess);
    }
    row->addWidget(mainButton_);
    if (!state.hasAccess) {
        // Under "Grant Access": why a grant could not start, and what to do instead.
        grantProblemNote_ = new GrantProblemNote(permissions_);
        connect(grantProblemNote_, &GrantProblemNote::changed, this, [this] {
            updateGeometry();
            emit contentChanged();
        });
        column->addWidget(grantProblemNote_);
    }
    return footer;
}
