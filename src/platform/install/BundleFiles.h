#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// File operations on the program's own bundle (an AppImage file or an installation folder), each
// with the system's description of what failed.
namespace BundleFiles {

// The running bundle: the AppImage file when running from one ($APPIMAGE), else the folder that
// holds bin/ with this executable in it.
QString runningBundle();

// Moves the file or folder to the user's trash.
std::optional<QString> moveToTrash(const QString& path);
// Copies a file or a whole folder, keeping permissions (executable bits) and symbolic links.
std::optional<QString> copy(const QString& from, const QString& to);
// Starts the program of a bundle (the AppImage itself, or <folder>/bin/tastolino), detached.
std::optional<QString> launch(const QString& bundle);
// Shows the item selected in the file manager (org.freedesktop.FileManager1), else opens the
// folder that holds it. Results are not checked.
void reveal(const QString& path);
void openFolder(const QString& folder);

} // namespace BundleFiles
