#include "platform/archive/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string_view>
#include <vector>

namespace ArchiveExtractor {
namespace {

using FolderTree::Failure;

struct ArchiveCloser {
    archive* reader;
    ~ArchiveCloser() { archive_read_free(reader); }
};

struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
};

std::string errorText(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : std::string();
}

// The entry's name split into folders and file name; empty when it names nothing (".", "./").
std::vector<std::string> parts(std::string_view name) {
    std::vector<std::string> result;
    while (!name.empty()) {
        const auto slash = name.find('/');
        const auto part = name.substr(0, slash);
        if (!part.empty() && part != ".") {
            result.emplace_back(part);
        }
        name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    }
    return result;
}

// Opens (creating when asked) the folder `path` below `root`, one real folder at a time; -1 with
// errno when it cannot.
int openFolder(int root, const std::vector<std::string>& path, std::size_t count, bool create) {
    int folder = ::dup(root);
    for (std::size_t i = 0; i < count && folder >= 0; ++i) {
        if (create && ::mkdirat(folder, path[i].c_str(), 0755) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(folder);
            errno = error;
            return -1;
        }
        const int next =
            ::openat(folder, path[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
    }
    return folder;
}

// Why a folder could not be made or opened: a file of that name, or the packs folder itself.
Failure folderFailure(int error) {
    return error == ENOTDIR || error == EEXIST ? Failure::fileAndFolder : Failure::unwritable;
}

// Whether each name the archive has made so far (files, folders, and the folders its entries'
// paths made on their way) is a folder. The archive library gives names in their composed
// Unicode spelling, so "é" written two ways is one name here.
using MadeNames = std::map<std::string, bool>;

// Claims the names `path` makes before anything is written: each folder on the way made for the
// first time counts as an entry; a name already made must be a folder, and stay one.
Result claimNames(MadeNames& made, const std::vector<std::string>& path, bool isFolder,
                  const std::string& entry, std::size_t& entries,
                  const FolderTree::Limits& limits) {
    std::string spelling;
    for (std::size_t i = 0; i < path.size(); ++i) {
        spelling += (i == 0 ? "" : "/") + path[i];
        const bool last = i + 1 == path.size();
        const bool folder = !last || isFolder;
        const auto [found, added] = made.try_emplace(spelling, folder);
        if (added) {
            if (!last && ++entries > limits.maximumEntries) {
                return {Failure::tooManyEntries, false, entry, {}};
            }
            continue;
        }
        if (found->second != folder) {
            return {Failure::fileAndFolder, false, spelling, {}};
        }
        if (!folder) {
            return {Failure::nameTwice, false, spelling, {}};
        }
    }
    return {};
}

Result writeEntry(archive* reader, int folder, const std::string& fileName,
                  const std::string& entry, std::uintmax_t& bytes,
                  const FolderTree::Limits& limits) {
    // O_EXCL: an entry that comes twice is refused, never written over what came first.
    const int target = ::openat(folder, fileName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (target < 0) {
        // Only where the file system takes two different names for one.
        return {errno == EEXIST   ? Failure::nameTwice
                : errno == EISDIR ? Failure::fileAndFolder
                                  : Failure::unwritable,
                false,
                entry,
                {}};
    }
    DescriptorCloser closer{target};
    char buffer[1 << 16];
    for (;;) {
        // Holes of a sparse entry come as zeros and count like any other byte.
        const la_ssize_t got = archive_read_data(reader, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            return {Failure::none, true, entry, errorText(reader)};
        }
        bytes += static_cast<std::uintmax_t>(got);
        if (bytes > limits.maximumBytes) {
            return {Failure::tooLarge, false, entry, {}};
        }
        for (la_ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(target, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return {Failure::unwritable, false, entry, {}};
            }
            written += put;
        }
    }
    return {};
}

} // namespace

Result extract(const std::filesystem::path& archivePath, const std::filesystem::path& into,
               const FolderTree::Limits& limits) {
    const int descriptor =
        ::open(archivePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return {errno == ENOENT ? Failure::missing : Failure::unreadable, false, {}, {}};
    }
    DescriptorCloser descriptorCloser{descriptor};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {Failure::notRegularFile, false, {}, {}};
    }
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }

    archive* reader = archive_read_new();
    if (reader == nullptr) {
        return {Failure::unreadable, false, {}, {}};
    }
    ArchiveCloser closer{reader};
    // Only what packs come in: zip, and tar plain or gzipped.
    archive_read_support_format_zip(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_filter_gzip(reader);
    if (archive_read_open_fd(reader, descriptor, 1 << 16) != ARCHIVE_OK) {
        return {Failure::none, true, {}, errorText(reader)};
    }

    const int root = ::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) {
        return {Failure::unwritable, false, {}, {}};
    }
    DescriptorCloser rootCloser{root};

    std::size_t entries = 0;
    std::uintmax_t bytes = 0;
    MadeNames made;
    for (;;) {
        archive_entry* item = nullptr;
        const int next = archive_read_next_header(reader, &item);
        if (next == ARCHIVE_EOF) {
            break;
        }
        if (next < ARCHIVE_WARN) {
            return {Failure::none, true, {}, errorText(reader)};
        }
        const char* rawName = archive_entry_pathname(item);
        const std::string entry = rawName != nullptr ? rawName : std::string();
        if (++entries > limits.maximumEntries) {
            return {Failure::tooManyEntries, false, entry, {}};
        }
        if (entry.empty() || entry.front() == '/' || !FolderTree::staysInside(entry)) {
            // "./" alone names the top folder itself: nothing to unpack.
            if (!entry.empty() && entry.front() != '/' && parts(entry).empty()) {
                continue;
            }
            return {Failure::badName, false, entry, {}};
        }
        if (archive_entry_hardlink(item) != nullptr || archive_entry_symlink(item) != nullptr ||
            archive_entry_filetype(item) == AE_IFLNK) {
            return {Failure::link, false, entry, {}};
        }
        const auto type = archive_entry_filetype(item);
        if (type != AE_IFDIR && type != AE_IFREG) {
            return {Failure::notRegularFile, false, entry, {}};
        }
        // Refused before anything of it is written: a few bytes of names can make a deep tree of
        // folders that takes longer to remove than to make.
        const std::vector<std::string> path = parts(entry);
        if (path.size() > limits.maximumDepth) {
            return {Failure::tooDeep, false, entry, {}};
        }
        if (Result claimed = claimNames(made, path, type == AE_IFDIR, entry, entries, limits);
            !claimed) {
            return claimed;
        }
        if (type == AE_IFDIR) {
            const int folder = openFolder(root, path, path.size(), true);
            if (folder < 0) {
                return {folderFailure(errno), false, entry, {}};
            }
            ::close(folder);
            continue;
        }
        if (archive_entry_size_is_set(item) != 0 &&
            static_cast<std::uintmax_t>(archive_entry_size(item)) > limits.maximumBytes - bytes) {
            return {Failure::tooLarge, false, entry, {}};
        }
        const int folder = openFolder(root, path, path.size() - 1, true);
        if (folder < 0) {
            return {folderFailure(errno), false, entry, {}};
        }
        DescriptorCloser folderCloser{folder};
        if (Result written = writeEntry(reader, folder, path.back(), entry, bytes, limits);
            !written) {
            return written;
        }
    }
    return {};
}

} // namespace ArchiveExtractor
