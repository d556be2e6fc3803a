#include "platform/files/UserFiles.h"

#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace UserFiles {

namespace {

int openWithoutBlocking(const char* path) {
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

} // namespace

int openRegularFile(const std::filesystem::path& path) {
    const int descriptor = openWithoutBlocking(path.c_str());
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    // Readers of regular files (libsndfile) expect whole reads, as in blocking mode.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return descriptor;
}

ReadOutcome read(const QString& path, qint64 limit, QByteArray& contents) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = openWithoutBlocking(name.constData());
    if (descriptor < 0) {
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::unreadable;
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit) {
        return ReadOutcome::unreadable;
    }
    // Read to the end, up to one byte past the limit: a file that grew meanwhile is refused all
    // the same. The buffer starts at the size the file has now.
    contents.resize(static_cast<qsizetype>(status.st_size + 1));
    qint64 done = 0;
    while (done <= limit) {
        if (done == contents.size()) {
            contents.resize(static_cast<qsizetype>(std::min(limit + 1, 2 * done)));
        }
        const ssize_t got = ::read(descriptor, contents.data() + done,
                                   static_cast<std::size_t>(contents.size() - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ReadOutcome::unreadable;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (done > limit) {
        return ReadOutcome::unreadable;
    }
    contents.truncate(static_cast<qsizetype>(done));
    return ReadOutcome::read;
}

bool makeFolders(const QString& folder, unsigned mode) {
    const std::filesystem::path target =
        std::filesystem::path(QFile::encodeName(folder).toStdString()).lexically_normal();
    std::filesystem::path at;
    for (const auto& part : target) {
        at /= part;
        if (part.empty() || at == at.root_path()) {
            continue;
        }
        if (::mkdir(at.c_str(), mode) == 0) {
            // mkdir() leaves out what the umask removes; a folder of ours gets exactly `mode`.
            ::chmod(at.c_str(), mode);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat status {};
    return ::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool makePrivateFolder(const QString& folder) {
    if (!makeFolders(folder, 0700)) {
        return false;
    }
    const QByteArray name = QFile::encodeName(folder);
    struct stat status {};
    // lstat(): a link planted in its place is refused, not followed.
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return false;
    }
    return (status.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

bool setMode(QFileDevice& file, unsigned mode) {
    const int descriptor = file.handle();
    return descriptor >= 0 && ::fchmod(descriptor, mode) == 0;
}

} // namespace UserFiles
