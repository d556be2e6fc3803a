// Adding a sound pack, from the user's pick to the pack in place: copied or unpacked, checked,
// every sound decoded, moved into place. Run from a release build:
//   <build>/bench/SoundPackImportBench --benchmark_repetitions=5 --benchmark_report_aggregates_only
// Two packs made here from tones: one sliced file of 5 MB (16-bit mono 48 kHz WAV, 100 keys) and
// one of 100 files (0.3 s each), each as a folder and as an archive.

#include "Sound/SoundPackImporter.h"
#include "platform/files/FolderTree.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int rate = 48000;

void writeTones(const fs::path& file, std::size_t frames, double frequency) {
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // A new pitch every 100 ms, like a recording of one key after another.
        const double pitch = frequency + 20.0 * static_cast<double>(i / (rate / 10) % 40);
        samples[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * pitch * i / rate));
    }
    sf_writef_float(out, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(out);
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

void archiveFolder(const fs::path& folder, const fs::path& file, bool zip) {
    archive* writer = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    }
    archive_write_open_filename(writer, file.c_str());
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, fs::relative(item.path(), folder).c_str());
        archive_entry_set_perm(entry, 0644);
        if (item.is_directory()) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_write_header(writer, entry);
        } else {
            std::ifstream in(item.path(), std::ios::binary);
            std::ostringstream data;
            data << in.rdbuf();
            const std::string bytes = data.str();
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
            archive_write_header(writer, entry);
            archive_write_data(writer, bytes.data(), bytes.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

struct Sources {
    fs::path root = fs::temp_directory_path() / "tastolino-pack-bench";
    fs::path singleFolder = root / "single";
    fs::path singleZip = root / "single.zip";
    fs::path manyFolder = root / "many";
    fs::path manyTarball = root / "many.tar.gz";

    Sources() {
        FolderTree::removeQuietly(root);
        // 5 MB of 16-bit mono: 2,621,440 frames, 54.6 s, sliced into 100 keys' sounds.
        const std::size_t frames = (5u << 20) / 2;
        writeTones(singleFolder / "all.wav", frames, 300.0);
        std::string defines;
        for (int key = 1; key <= 100; ++key) {
            defines += (key > 1 ? ", " : "") + std::string("\"") + std::to_string(key) + "\": [" +
                       std::to_string((key - 1) * 500) + ", 300]";
        }
        writeText(singleFolder / "config.json",
                  R"({"name": "Single", "key_define_type": "single", "sound": "all.wav", )"
                  R"("defines": {)" +
                      defines + "}}");
        archiveFolder(singleFolder, singleZip, true);

        defines.clear();
        for (int key = 1; key <= 100; ++key) {
            const std::string name = "sounds/" + std::to_string(key) + ".wav";
            writeTones(manyFolder / name, rate * 3 / 10, 200.0 + 10.0 * key);
            defines += (key > 1 ? ", " : "") + std::string("\"") + std::to_string(key) + "\": \"" +
                       name + "\"";
        }
        writeText(manyFolder / "config.json",
                  R"({"name": "Many", "key_define_type": "multi", "defines": {)" + defines + "}}");
        archiveFolder(manyFolder, manyTarball, false);
    }
    ~Sources() { FolderTree::removeQuietly(root); }
};

const Sources& sources() {
    static const Sources made;
    return made;
}

void importEach(benchmark::State& state, const fs::path& source) {
    const fs::path packs = sources().root / "packs";
    for (auto _ : state) {
        const auto result = SoundPackImporter::import(source, packs, {});
        if (!result.added) {
            state.SkipWithError(result.error.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        FolderTree::removeQuietly(packs);
        state.ResumeTiming();
    }
}

void BM_SingleFile5MBFolder(benchmark::State& state) {
    importEach(state, sources().singleFolder);
}
void BM_SingleFile5MBZip(benchmark::State& state) {
    importEach(state, sources().singleZip);
}
void BM_HundredFilesFolder(benchmark::State& state) {
    importEach(state, sources().manyFolder);
}
void BM_HundredFilesTarGz(benchmark::State& state) {
    importEach(state, sources().manyTarball);
}

BENCHMARK(BM_SingleFile5MBFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleFile5MBZip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HundredFilesFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HundredFilesTarGz)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
