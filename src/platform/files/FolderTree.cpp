#include "platform/files/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace FolderTree {
namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }
    bool valid() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

std::vector<std::string> components(const std::string& relative) {
    std::vector<std::string> parts;
    std::string_view rest = relative;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto part = rest.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return parts;
}

// Why opening `name` in `folder` failed, from what lies there.
Failure classify(int folder, const std::string& name, int error) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT || error == ENOENT ? Failure::missing : Failure::unreadable;
    }
    if (S_ISLNK(status.st_mode)) {
        return Failure::link;
    }
    if (error == ENOTDIR || !S_ISREG(status.st_mode)) {
        return Failure::notRegularFile;
    }
    return Failure::unreadable;
}

std::string joined(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + '/' + name;
}

struct CopyState {
    const Limits& limits;
    std::size_t entries = 0;
    std::uintmax_t bytes = 0;
};

Result copyFile(int from, int to, const std::string& name, const std::string& entry,
                CopyState& state) {
    Descriptor source(
        ::openat(from, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!source.valid()) {
        return {classify(from, name, errno), entry};
    }
    struct stat status {};
    if (::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {Failure::notRegularFile, entry};
    }
    if (static_cast<std::uintmax_t>(status.st_size) > state.limits.maximumBytes - state.bytes) {
        return {Failure::tooLarge, entry};
    }
    Descriptor target(
        ::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!target.valid()) {
        return {Failure::unwritable, entry};
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            return {Failure::unreadable, entry};
        }
        if (got == 0) {
            break;
        }
        // Counted as read: a file that grows while it is copied is held to the limit all the same.
        state.bytes += static_cast<std::uintmax_t>(got);
        if (state.bytes > state.limits.maximumBytes) {
            return {Failure::tooLarge, entry};
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(target.get(), buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return {Failure::unwritable, entry};
            }
            written += put;
        }
    }
    if (::close(target.release()) != 0) {
        return {Failure::unwritable, entry};
    }
    return {};
}

Result copyFolder(int from, int to, const std::string& prefix, CopyState& state) {
    // fdopendir() owns the descriptor it is given: a duplicate, so `from` stays ours.
    const int listing = ::dup(from);
    if (listing < 0) {
        return {Failure::unreadable, prefix};
    }
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return {Failure::unreadable, prefix};
    }
    struct Closer {
        DIR* folder;
        ~Closer() { ::closedir(folder); }
    } closer{folder};
    ::rewinddir(folder);

    while (const dirent* item = ::readdir(folder)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string entry = joined(prefix, name);
        if (++state.entries > state.limits.maximumEntries) {
            return {Failure::tooManyEntries, entry};
        }
        if (static_cast<std::size_t>(std::count(entry.begin(), entry.end(), '/')) + 1 >
            state.limits.maximumDepth) {
            return {Failure::tooDeep, entry};
        }
        struct stat status {};
        if (::fstatat(from, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return {Failure::unreadable, entry};
        }
        if (S_ISLNK(status.st_mode)) {
            return {Failure::link, entry};
        }
        if (S_ISREG(status.st_mode)) {
            if (Result copied = copyFile(from, to, name, entry, state); !copied) {
                return copied;
            }
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            return {Failure::notRegularFile, entry};
        }
        Descriptor source(
            ::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!source.valid()) {
            return {classify(from, name, errno), entry};
        }
        if (::mkdirat(to, name.c_str(), 0755) != 0) {
            return {Failure::unwritable, entry};
        }
        Descriptor target(
            ::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target.valid()) {
            return {Failure::unwritable, entry};
        }
        if (Result copied = copyFolder(source.get(), target.get(), entry, state); !copied) {
            return copied;
        }
    }
    return {};
}

} // namespace

bool staysInside(const std::string& relative) {
    if (relative.empty() || relative.front() == '/') {
        return false;
    }
    std::string_view rest = relative;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") {
            return false;
        }
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return !components(relative).empty();
}

int openRegularFileBelow(const std::filesystem::path& root, const std::string& relative,
                         Result& result) {
    result = {Failure::none, relative};
    if (!staysInside(relative)) {
        result.failure = Failure::badName;
        return -1;
    }
    Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        result.failure = errno == ENOENT ? Failure::missing : Failure::unreadable;
        return -1;
    }
    const std::vector<std::string> parts = components(relative);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Descriptor next(::openat(folder.get(), parts[i].c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            const Failure failure = classify(folder.get(), parts[i], errno);
            result.failure = failure == Failure::notRegularFile ? Failure::missing : failure;
            return -1;
        }
        folder.reset(next.release());
    }
    const std::string& name = parts.back();
    const int descriptor = ::openat(folder.get(), name.c_str(),
                                    O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        result.failure = classify(folder.get(), name, errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        result.failure = Failure::notRegularFile;
        return -1;
    }
    // Readers of regular files expect whole reads, as in blocking mode.
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return descriptor;
}

bool readBelow(const std::filesystem::path& root, const std::string& relative, std::size_t limit,
               std::string& contents, Result& result) {
    Descriptor file(openRegularFileBelow(root, relative, result));
    if (!file.valid()) {
        return false;
    }
    contents.clear();
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result.failure = Failure::unreadable;
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (contents.size() + static_cast<std::size_t>(got) > limit) {
            result.failure = Failure::tooLarge;
            return false;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

std::vector<Entry> list(const std::filesystem::path& folder) {
    std::vector<Entry> entries;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return entries;
    }
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return entries;
    }
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        EntryType type = EntryType::other;
        if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISLNK(status.st_mode)   ? EntryType::link
                   : S_ISDIR(status.st_mode) ? EntryType::folder
                   : S_ISREG(status.st_mode) ? EntryType::file
                                             : EntryType::other;
        }
        entries.push_back({name, type});
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

Result copy(const std::filesystem::path& from, const std::filesystem::path& to,
            const Limits& limits) {
    // The folder picked is taken as it is, a link to it included; nothing inside may be a link.
    Descriptor source(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!source.valid()) {
        return {errno == ENOENT ? Failure::missing : Failure::unreadable, {}};
    }
    if (::mkdir(to.c_str(), 0755) != 0) {
        return {Failure::unwritable, {}};
    }
    Descriptor target(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target.valid()) {
        return {Failure::unwritable, {}};
    }
    CopyState state{limits};
    return copyFolder(source.get(), target.get(), {}, state);
}

std::filesystem::path makeTemporaryFolder(const std::filesystem::path& parent,
                                          const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

bool moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool remove(const std::filesystem::path& folder) {
    const std::filesystem::path aside = makeTemporaryFolder(folder.parent_path(), ".removing-");
    if (aside.empty()) {
        return false;
    }
    if (::rename(folder.c_str(), (aside / folder.filename()).c_str()) != 0) {
        const int error = errno;
        ::rmdir(aside.c_str());
        errno = error;
        return false;
    }
    removeQuietly(aside);
    return true;
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

} // namespace FolderTree
