#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Sound packs made by a test from generated tones, in either layout, as folders or archives.
namespace SoundPackFixture {

// One mono 48 kHz file (FLAC or Ogg Vorbis by its extension, else 16-bit WAV) of tones one after
// another, each `segmentSeconds` long (with
// short fades), so that a slice's pitch tells where it was cut.
void writeToneSequence(const std::filesystem::path& file, const std::vector<double>& frequencies,
                       double segmentSeconds);

void writeText(const std::filesystem::path& file, const std::string& text);

// A pack of ours in `folder`: key_01.wav with one tone, and a pack.json with `name` if given.
void writeOurPack(const std::filesystem::path& folder, double frequency,
                  const std::string& name = {});

// An archive entry: a file with `contents` (or `zeroBytes` of zeros), a folder, or a link to
// `target`.
struct Entry {
    enum class Type { file, folder, symlink, hardlink };
    std::string name;
    Type type = Type::file;
    std::string contents;
    std::uint64_t zeroBytes = 0;
    std::string target;
};
enum class ArchiveFormat { zip, tarGz };
void writeArchive(const std::filesystem::path& file, ArchiveFormat format,
                  const std::vector<Entry>& entries);
// The files below `folder` as archive entries, named `prefix` + their relative path.
std::vector<Entry> entriesOf(const std::filesystem::path& folder, const std::string& prefix = {});

// Everything below `folder`, hidden entries included, as sorted relative paths.
std::vector<std::string> tree(const std::filesystem::path& folder);

} // namespace SoundPackFixture
