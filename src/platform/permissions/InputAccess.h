#pragma once

#include <QString>

#include <functional>
#include <optional>

// The system's side of input access: whether this user may read key events of the session, and
// the ways to ask for it.
class InputAccess {
public:
    enum class Request { grant, revoke };

    // What became of a grant or revocation once its administrator prompt has gone, or why it
    // could not start.
    struct Outcome {
        enum class Kind {
            completed,
            // The user closed the password prompt.
            dismissed,
            // No program here asks for the administrator's password (pkexec is missing).
            noElevator,
            // pkexec is there, but no polkit agent answered to show its prompt.
            noAgent,
            // The password was refused, or the steps themselves failed.
            refused,
        };
        Kind kind;
        // The system's own words, when it gave any.
        QString detail;

        bool operator==(const Outcome&) const = default;
    };
    using OutcomeHandler = std::function<void(Request, const Outcome&)>;

    virtual ~InputAccess() = default;

    // True when key events can be read now; never prompts.
    virtual bool hasListenAccess() = 0;
    // What asking for access installs, to be shown to the user and confirmed before the
    // administrator prompt; empty when nothing needs showing (a helper that the system's package
    // installed does it: its polkit action names it, and the user cannot change it).
    virtual QString grantToConfirm() { return {}; }
    // Why a grant cannot start at all, known before trying; nothing when it can. A revocation asks
    // through the same prompt, so the same holds for it.
    virtual std::optional<Outcome> grantCannotStart() { return std::nullopt; }
    // What the user can type in a terminal to grant access without the prompt; empty when there
    // is no such way.
    virtual QString manualGrantCommand() { return {}; }
    // The same for taking the grant back.
    virtual QString manualRevokeCommand() { return {}; }
    // Starts the system's grant (an administrator prompt); returns at once. The grant itself
    // arrives later and is picked up by hasListenAccess(); the outcome is reported as it ends.
    virtual void requestAccess() = 0;
    // Takes the grant back (an administrator prompt); returns at once, reports when it ends.
    virtual void revokeAccess() {}
    // Whether the grant that this program installs is in place, so that there is one to revoke.
    virtual bool hasInstalledGrant() { return false; }
    // Linux has no accessibility trust that could stand in for input access.
    virtual bool isAccessibilityTrusted() { return false; }
    // Opens the page that explains how input access is granted.
    virtual void openSettingsPage() = 0;

    // Called on the main thread with the outcome of every grant and revocation started.
    void setOutcomeHandler(OutcomeHandler handler) { outcomeHandler_ = std::move(handler); }

protected:
    void report(Request request, const Outcome& outcome) {
        if (outcomeHandler_) {
            outcomeHandler_(request, outcome);
        }
    }

private:
    OutcomeHandler outcomeHandler_;
};
