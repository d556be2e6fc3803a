#include "support/SoundPackFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace SoundPackFixture {

void writeToneSequence(const std::filesystem::path& file, const std::vector<double>& frequencies,
                       double segmentSeconds) {
    constexpr int rate = 48000;
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    const auto extension = file.extension();
    info.format = extension == ".flac"  ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                  : extension == ".ogg" ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                        : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + file.string());
    }
    const auto frames = static_cast<std::size_t>(segmentSeconds * rate);
    const auto fade = static_cast<std::size_t>(0.002 * rate);
    std::vector<float> samples;
    for (const double frequency : frequencies) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double envelope =
                std::min({1.0, double(i) / double(fade), double(frames - i) / double(fade)});
            samples.push_back(static_cast<float>(
                0.5 * envelope * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate)));
        }
    }
    sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(out);
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void writeOurPack(const std::filesystem::path& folder, double frequency, const std::string& name) {
    std::filesystem::create_directories(folder);
    writeToneSequence(folder / "key_01.wav", {frequency}, 0.1);
    if (!name.empty()) {
        writeText(folder / "pack.json", "{\"name\": \"" + name + "\"}");
    }
}

void writeArchive(const std::filesystem::path& file, ArchiveFormat format,
                  const std::vector<Entry>& entries) {
    archive* writer = archive_write_new();
    if (format == ArchiveFormat::zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    }
    if (archive_write_open_filename(writer, file.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write " + file.string());
    }
    for (const Entry& entry : entries) {
        archive_entry* item = archive_entry_new();
        archive_entry_set_pathname(item, entry.name.c_str());
        archive_entry_set_perm(item, entry.type == Entry::Type::folder ? 0755 : 0644);
        switch (entry.type) {
        case Entry::Type::folder:
            archive_entry_set_filetype(item, AE_IFDIR);
            break;
        case Entry::Type::symlink:
            archive_entry_set_filetype(item, AE_IFLNK);
            archive_entry_set_symlink(item, entry.target.c_str());
            break;
        case Entry::Type::hardlink:
            archive_entry_set_filetype(item, AE_IFREG);
            archive_entry_set_hardlink(item, entry.target.c_str());
            break;
        case Entry::Type::file:
            archive_entry_set_filetype(item, AE_IFREG);
            archive_entry_set_size(item, static_cast<la_int64_t>(entry.zeroBytes > 0
                                                                     ? entry.zeroBytes
                                                                     : entry.contents.size()));
            break;
        }
        archive_write_header(writer, item);
        if (entry.type == Entry::Type::file) {
            if (entry.zeroBytes > 0) {
                const std::string zeros(1 << 20, '\0');
                for (std::uint64_t left = entry.zeroBytes; left > 0;) {
                    const auto part = std::min<std::uint64_t>(left, zeros.size());
                    archive_write_data(writer, zeros.data(), part);
                    left -= part;
                }
            } else {
                archive_write_data(writer, entry.contents.data(), entry.contents.size());
            }
        }
        archive_entry_free(item);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

std::vector<Entry> entriesOf(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<Entry> entries;
    for (const auto& relative : tree(folder)) {
        const auto path = folder / relative;
        Entry entry;
        entry.name = prefix + relative;
        if (std::filesystem::is_directory(path)) {
            entry.type = Entry::Type::folder;
        } else {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            entry.contents = contents.str();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> tree(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        paths.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace SoundPackFixture
