#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where the running copy of Tastolino lies, whether it should move into the user's Applications
// folder, and the move itself. The bundle is the AppImage file when running from one, else the
// installation folder (the one holding bin/ and share/tastolino/), else the lone program itself,
// which only the user can move (isMovable() is false). Everything is computed anew
// from the bundle's path on every call; the overloads with paths are the same rules for any
// bundle and home folder. Main thread.
namespace InstallLocation {

struct MoveError {
    enum class Kind { copyFailed, launchFailed, notNeeded };
    Kind kind;
    // The system's description of what failed (empty for notNeeded).
    QString reason;

    QString errorDescription() const;
};

QString bundlePath();

// Under /usr/, /opt/, ~/.local/, /Applications/ or ~/Applications/ (exact prefixes, the final
// slash included).
bool isInApplications(const QString& bundle, const QString& home);
bool isInApplications();
// A developer's build: the usual build-folder markers, or a CMake build tree.
bool isDevelopmentBuild(const QString& bundle);
bool isDevelopmentBuild();
bool needsRelocation(const QString& bundle, const QString& home);
bool needsRelocation();
// "Applications", "Debug", "Development", or the name of the folder that holds the bundle.
QString displayLabel(const QString& bundle, const QString& home);
QString displayLabel();
// Whether the move can copy it: an AppImage or a folder with the installation's shape. A lone
// program has only the manual route.
bool isMovable(const QString& bundle);
bool isMovable();
// ~/Applications/<the bundle's own name>: a user cannot write /Applications here.
QString applicationsDestinationURL(const QString& bundle, const QString& home);
QString applicationsDestinationURL();

// Shows the running bundle in the file manager, then opens ~/Applications (made if missing).
void revealForManualInstall();

// What the move does to this running copy: give up the single-instance claim so that the
// launched copy becomes the first one, take it back when the copy cannot be started, and quit.
// The program sets them once at start; without them the move only quits.
struct MoveActions {
    std::function<void()> releaseClaim;
    std::function<void()> reclaim;
    std::function<void()> quit;
};
void setMoveActions(MoveActions actions);
const MoveActions& moveActions();

// What went wrong, as the text to show; nothing when the copy was launched, and then `quit` has
// been called (the program's normal termination). Trashes what lies at the destination (that
// failure's text is the system's, unwrapped), copies the bundle, releases the claim and launches
// the copy. A copy that cannot be started leaves this one running, holding the claim again.
std::optional<QString> moveToApplications(const QString& bundle, const QString& home,
                                          const MoveActions& actions);
std::optional<QString> moveToApplications();

} // namespace InstallLocation
