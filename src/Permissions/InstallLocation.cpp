#include "Permissions/InstallLocation.h"

#include "platform/install/BundleFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace InstallLocation {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("InstallLocation", text);
}

QString applicationsFolder(const QString& home) {
    return QDir(home).filePath(QStringLiteral("Applications"));
}

bool containsAny(const QString& lowerCasePath, std::initializer_list<const char*> markers) {
    for (const char* marker : markers) {
        if (lowerCasePath.contains(QLatin1String(marker))) {
            return true;
        }
    }
    return false;
}

const std::initializer_list<const char*> debugMarkers = {"/deriveddata/", "/build/products/",
                                                         "/.build/"};
const std::initializer_list<const char*> developmentMarkers = {"/xcode/", "/developer/"};

bool isCMakeBuildTree(const QString& bundle) {
    return QFileInfo(bundle).isDir() &&
           QFileInfo::exists(bundle + QStringLiteral("/CMakeCache.txt"));
}

QString bundleName(const QString& bundle) {
    return QFileInfo(QDir::cleanPath(bundle)).fileName();
}

} // namespace

QString MoveError::errorDescription() const {
    switch (kind) {
    case Kind::copyFailed:
        return tr("Could not copy Tastolino to Applications. ") + reason;
    case Kind::launchFailed:
        return tr("Copied Tastolino to Applications, but could not open it. Open it manually from "
                  "Applications. ") +
               reason;
    case Kind::notNeeded:
        return tr("Tastolino is already in Applications.");
    }
    return {};
}

QString bundlePath() {
    return BundleFiles::runningBundle();
}

bool isInApplications(const QString& bundle, const QString& home) {
    const QString prefixes[] = {QStringLiteral("/usr/"), QStringLiteral("/opt/"),
                                QDir(home).filePath(QStringLiteral(".local")) + QLatin1Char('/'),
                                QStringLiteral("/Applications/"),
                                applicationsFolder(home) + QLatin1Char('/')};
    // The installation folder of /usr/bin/tastolino is /usr itself: it lies under /usr/ too.
    const QString path = bundle.endsWith(QLatin1Char('/')) ? bundle : bundle + QLatin1Char('/');
    for (const auto& prefix : prefixes) {
        if (path.startsWith(prefix, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

bool isDevelopmentBuild(const QString& bundle) {
    const QString lower = bundle.toLower();
    return containsAny(lower, debugMarkers) || containsAny(lower, developmentMarkers) ||
           isCMakeBuildTree(bundle);
}

bool needsRelocation(const QString& bundle, const QString& home) {
    return !isInApplications(bundle, home) && !isDevelopmentBuild(bundle);
}

QString displayLabel(const QString& bundle, const QString& home) {
    if (isInApplications(bundle, home)) {
        return tr("Applications");
    }
    const QString lower = bundle.toLower();
    if (containsAny(lower, debugMarkers) || isCMakeBuildTree(bundle)) {
        return tr("Debug");
    }
    if (containsAny(lower, developmentMarkers)) {
        return tr("Development");
    }
    return QFileInfo(QFileInfo(QDir::cleanPath(bundle)).absolutePath()).fileName();
}

QString applicationsDestinationURL(const QString& bundle, const QString& home) {
    return QDir(applicationsFolder(home)).filePath(bundleName(bundle));
}

bool isMovable(const QString& bundle) {
    return BundleFiles::isBundle(bundle);
}
bool isMovable() {
    return isMovable(bundlePath());
}

bool isInApplications() {
    return isInApplications(bundlePath(), QDir::homePath());
}
bool isDevelopmentBuild() {
    return isDevelopmentBuild(bundlePath());
}
bool needsRelocation() {
    return needsRelocation(bundlePath(), QDir::homePath());
}
QString displayLabel() {
    return displayLabel(bundlePath(), QDir::homePath());
}
QString applicationsDestinationURL() {
    return applicationsDestinationURL(bundlePath(), QDir::homePath());
}

void revealForManualInstall() {
    BundleFiles::reveal(bundlePath());
    const QString folder = applicationsFolder(QDir::homePath());
    QDir().mkpath(folder);
    BundleFiles::openFolder(folder);
}

namespace {

MoveActions& registeredActions() {
    static MoveActions actions{{}, {}, [] {
                                   QCoreApplication::quit();
                               }};
    return actions;
}

// Whether `inner` is `outer` or lies below it.
bool isWithin(const QString& inner, const QString& outer) {
    const QString folder = QDir::cleanPath(outer);
    const QString path = QDir::cleanPath(inner);
    return path == folder || path.startsWith(folder + QLatin1Char('/')) ||
           folder == QLatin1String("/");
}

} // namespace

void setMoveActions(MoveActions actions) {
    registeredActions() = std::move(actions);
}

const MoveActions& moveActions() {
    return registeredActions();
}

std::optional<QString> moveToApplications(const QString& bundle, const QString& home,
                                          const MoveActions& actions) {
    const CopyOutcome copied = copyToApplications(bundle, home);
    if (copied.failure) {
        return copied.failure;
    }
    return launchCopy(copied.destination, actions);
}

CopyOutcome copyToApplications(const QString& bundle, const QString& home) {
    const auto failed = [](QString text) {
        return CopyOutcome{std::move(text), {}};
    };
    if (!needsRelocation(bundle, home)) {
        return failed(MoveError{MoveError::Kind::notNeeded, {}}.errorDescription());
    }
    const QString destination = applicationsDestinationURL(bundle, home);
    // An installation folder that holds ~/Applications (a program in ~/bin makes the home folder
    // the bundle) would be copied into itself without end.
    if (isWithin(destination, bundle)) {
        return failed(MoveError{MoveError::Kind::copyFailed,
                                tr("%1 lies inside the folder that would be copied.")
                                    .arg(QDir::toNativeSeparators(destination))}
                          .errorDescription());
    }
    // Only a whole bundle is copied: for a lone program the "installation folder" is whatever
    // holds its folder (all of Downloads, say). It is moved by hand instead.
    if (!BundleFiles::isBundle(bundle)) {
        // bin/ and share/tastolino/ straight in Downloads would make all of it the installation.
        if (const QString stranger = BundleFiles::strangerIn(bundle); !stranger.isEmpty()) {
            return failed(MoveError{MoveError::Kind::copyFailed,
                                    tr("%1 holds “%2”, which is not part of Tastolino, so it is "
                                       "not copied. Move Tastolino by hand.")
                                        .arg(QDir::toNativeSeparators(bundle), stranger)}
                              .errorDescription());
        }
        return failed(MoveError{MoveError::Kind::copyFailed,
                                tr("%1 is not an installation of Tastolino (bin/tastolino with "
                                   "share/tastolino beside it) or an AppImage. Move it by hand.")
                                    .arg(QDir::toNativeSeparators(bundle))}
                          .errorDescription());
    }
    // What is replaced must be an earlier copy of Tastolino, never something else of the user's
    // that happens to have the name.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        if (!BundleFiles::isBundle(destination)) {
            return failed(MoveError{MoveError::Kind::copyFailed,
                                    tr("%1 already exists and is not a copy of Tastolino; it was "
                                       "left as it is.")
                                        .arg(QDir::toNativeSeparators(destination))}
                              .errorDescription());
        }
        if (auto failure = BundleFiles::moveToTrash(destination)) {
            return failed(*failure);
        }
    }
    if (auto failure = BundleFiles::copy(bundle, destination)) {
        return failed(MoveError{MoveError::Kind::copyFailed, *failure}.errorDescription());
    }
    return CopyOutcome{std::nullopt, destination};
}

std::optional<QString> launchCopy(const QString& destination, const MoveActions& actions) {
    if (actions.releaseClaim) {
        actions.releaseClaim();
    }
    if (auto failure = BundleFiles::launch(destination)) {
        // This copy keeps running, so it stays the one that later copies find.
        if (actions.reclaim) {
            actions.reclaim();
        }
        return MoveError{MoveError::Kind::launchFailed, *failure}.errorDescription();
    }
    if (actions.quit) {
        actions.quit();
    }
    return std::nullopt;
}

std::optional<QString> moveToApplications() {
    return moveToApplications(bundlePath(), QDir::homePath(), moveActions());
}

} // namespace InstallLocation
