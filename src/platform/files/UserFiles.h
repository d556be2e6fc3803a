#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

class QFileDevice;

// Reading and creating files in the user's own folders, where anything may lie where a file is
// expected: a FIFO would hang a plain open() for good, a link to /dev/zero would fill memory. So a
// file is opened without blocking and checked as opened (a regular file, within a size), and what
// the program creates gets its mode whatever the umask.
namespace UserFiles {

enum class ReadOutcome { missing, unreadable, read };

// The whole file when it is a regular file of at most `limit` bytes; anything else (a FIFO, a
// device, a folder, a larger file, a read error) is unreadable. Never blocks.
ReadOutcome read(const QString& path, qint64 limit, QByteArray& contents);

// A descriptor for reading a regular file (close-on-exec; in blocking mode again once checked),
// or -1 with errno set: ENOENT and the like from open(), EINVAL for anything but a regular file.
int openRegularFile(const std::filesystem::path& path);

// Creates `folder` and every missing folder above it with exactly `mode` (folders that exist keep
// theirs). True when `folder` is a folder afterwards.
bool makeFolders(const QString& folder, unsigned mode);

// Makes `folder` (and what is missing above it) and checks that it is this user's own: a real
// folder, no link, owned by this user; its mode is then set to 0700. False when it is not, for
// example when another user created it first in a folder everybody may write to.
bool makePrivateFolder(const QString& folder);

// Gives an open file exactly `mode`, whatever the umask made of it.
bool setMode(QFileDevice& file, unsigned mode);

} // namespace UserFiles
