#pragma once

#include <QWidget>

#include <functional>

class AppSettings;
class GlassButton;
class GrantProblemNote;
class PermissionManager;
class QVBoxLayout;

// The content of the first-run window: a header, one card (moving the program to Applications
// when it should move, else input access with its state and the steps to grant it), a note on
// privacy and the buttons. Return presses the main button, Escape "Skip for Now".
//
// Completing the onboarding (either button, or access turning granted while no move is needed)
// records it in the settings first and then asks for the window to go, through dismissRequested().
// The content is made again whenever what it shows changes: the access state, whether a move is
// needed, the desktop's scheme. Main thread.
class PermissionOnboardingView : public QWidget {
    Q_OBJECT

public:
    // What the view asks of the machine it runs on; system() asks this one.
    struct Environment {
        std::function<bool()> needsRelocation;
        bool isWayland = false;

        static Environment system();
    };

    static constexpr int width = 480;

    PermissionOnboardingView(PermissionManager& permissions, AppSettings& settings,
                             Environment environment = Environment::system(),
                             QWidget* parent = nullptr);

    // No tray on this desktop: say so, and where the settings are found.
    void setTrayMissing(bool missing);
    bool trayMissing() const { return trayMissing_; }

    // What is shown now.
    bool showsRelocationCard() const { return shown_.needsRelocation; }
    // The install relocation card or the input access card.
    QWidget* card() const { return card_; }
    GlassButton* skipButton() const { return skipButton_; }
    // "Get Started" or "Grant Access"; none while the relocation card shows.
    GlassButton* mainButton() const { return mainButton_; }
    // Under "Grant Access", while access is missing.
    GrantProblemNote* grantProblemNote() const { return grantProblemNote_; }

    void completeOnboarding();

signals:
    void dismissRequested();
    // The content was made again; its height may differ.
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct State {
        bool needsRelocation = false;
        bool hasAccess = false;
        bool accessibilityOnly = false;
        bool isDark = false;
        bool trayMissing = false;
        bool operator==(const State&) const = default;
    };

    State currentState() const;
    void accessWillChange(bool newValue);
    // Makes the content again when what it would show differs from what it shows.
    void refreshContent();
    void rebuild(const State& state);
    QWidget* makeHeader(const State& state);
    QWidget* makePermissionCard(const State& state);
    QWidget* makePrivacyNote(const State& state);
    QWidget* makeFooter(const State& state);
    QWidget* divider(const State& state);
    void grantAccess();

    PermissionManager& permissions_;
    AppSettings& settings_;
    Environment environment_;
    bool trayMissing_ = false;
    bool refreshPosted_ = false;
    State shown_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    QWidget* card_ = nullptr;
    GlassButton* skipButton_ = nullptr;
    GlassButton* mainButton_ = nullptr;
    GrantProblemNote* grantProblemNote_ = nullptr;
};
