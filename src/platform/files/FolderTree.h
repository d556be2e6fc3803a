#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Folders of files that come from outside (a sound pack the user picked, an unpacked archive):
// read without following links or waiting on anything that is not a regular file, copied within
// limits, and moved into or out of place in one step.
namespace FolderTree {

enum class Failure : std::uint8_t {
    none,
    badName,        // absolute, or a `..` that climbs out of the folder
    missing,        // nothing by that name
    link,           // a symbolic link (in the name's path or at its end)
    notRegularFile, // a FIFO, a device, a socket, or a folder where a file was named
    tooManyEntries,
    tooLarge,
    unreadable, // open or read failed for another reason
    unwritable, // the copy could not be written
    tooDeep,    // more folders on its way than the limit
    // Two entries of an archive that would land on one name:
    nameTwice,     // the same name twice (also in two Unicode spellings of it)
    fileAndFolder, // a file, and a folder (or what lies in one) of the same name
};

struct Result {
    Failure failure = Failure::none;
    // The entry it is about, relative to the folder, with `/` between names.
    std::string entry;
    explicit operator bool() const { return failure == Failure::none; }
};

// Whether `relative` names something below a folder: not empty, not absolute, and no `..`.
bool staysInside(const std::string& relative);

// Opens `relative` below `root` for reading: every folder on the way and the file itself must
// be real (no symbolic links), and the file regular. Never blocks on a FIFO. Returns the
// descriptor (close-on-exec, blocking again once checked), or -1 with `result` saying why.
int openRegularFileBelow(const std::filesystem::path& root, const std::string& relative,
                         Result& result);

// The whole of `relative` below `root` (opened as above) when it holds at most `limit` bytes.
bool readBelow(const std::filesystem::path& root, const std::string& relative, std::size_t limit,
               std::string& contents, Result& result);

enum class EntryType : std::uint8_t { file, folder, link, other };
struct Entry {
    std::string name;
    EntryType type;
};
// What `folder` holds, links not followed, sorted by name; empty when it cannot be read.
std::vector<Entry> list(const std::filesystem::path& folder);

struct Limits {
    // Files and folders, the top folder not counted; in an archive also every folder that an
    // entry's name makes on its way.
    std::size_t maximumEntries = SIZE_MAX;
    std::uintmax_t maximumBytes = UINTMAX_MAX;
    // Names in an entry's path, its own included ("a/b/c.wav" is 3 deep).
    std::size_t maximumDepth = SIZE_MAX;
};

// Copies the folder `from` to `to` (which must not exist): folders and regular files only,
// refusing links and anything else, within the limits. On failure `to` may hold part of the
// copy; the caller removes it.
Result copy(const std::filesystem::path& from, const std::filesystem::path& to,
            const Limits& limits);

// A new, empty folder `<parent>/<prefix>XXXXXX`, only for this user; empty on failure.
std::filesystem::path makeTemporaryFolder(const std::filesystem::path& parent,
                                          const std::string& prefix);

// Renames `from` to `to` in one step, never replacing anything at `to`. False (with errno) when
// it cannot, EEXIST when `to` exists.
bool moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// Takes `folder` away in one step (renamed aside to a hidden name beside it), then deletes it
// and everything in it without following links. False when it could not be taken away.
bool remove(const std::filesystem::path& folder);

// Deletes `path` and everything below it without following links; nothing when it is not there.
void removeQuietly(const std::filesystem::path& path);

} // namespace FolderTree
