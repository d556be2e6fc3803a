#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// File operations on the program's own bundle (an AppImage file or an installation folder), each
// with the system's description of what failed.
namespace BundleFiles {

// The running bundle: the AppImage file when running from one ($APPIMAGE), else the folder that
// holds bin/ with this executable in it when it has the installation's shape (or is a build
// tree), else (a lone program, say unpacked into Downloads) the executable itself: no bundle.
QString runningBundle();

// What counts as a bundle of Tastolino, to be copied whole or replaced: an AppImage file (the
// format's mark in its ELF header), or a folder with the installation's shape, bin/tastolino and
// share/tastolino/, that holds nothing but bin, share, lib and libexec and no link anywhere.
// Nothing else: the parent of a lone program's folder may be all of Downloads.
bool isBundle(const QString& path);
// In a folder with the installation's shape, the first thing that is not part of an installation
// (another file or folder beside bin, share, lib and libexec, or a link anywhere in it), relative
// to the folder; empty when there is none or the folder has not the installation's shape.
QString strangerIn(const QString& folder);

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
