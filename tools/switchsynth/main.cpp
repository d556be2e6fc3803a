// switchsynth: writes the built-in switch samples, <output>/<identifier>/<file>.wav and its
// release <file>_up.wav for every take of every profile, as 48 kHz mono 16-bit WAV. The build runs
// it; the output depends on nothing but this program, so two runs give identical files.
//
// With --whole it writes each take as one recording instead, press and release in one file at the
// take's own distance (as the samples were before they came apart), under the press's name.

#include "SwitchProfiles.h"
#include "SwitchSynthesizer.h"

#include <sndfile.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& pcm) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "switchsynth: cannot write %s: %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    const auto count = static_cast<sf_count_t>(pcm.size());
    const bool written = sf_write_short(file, pcm.data(), count) == count;
    if (!written) {
        std::fprintf(stderr, "switchsynth: cannot write %s: %s\n", path.c_str(), sf_strerror(file));
    }
    return sf_close(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    const bool whole = argc == 3 && std::string(argv[1]) == "--whole";
    if (argc != 2 && !whole) {
        std::fprintf(stderr, "usage: switchsynth [--whole] <Sounds folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[argc - 1];
    try {
        for (const SwitchProfile& profile : switchProfiles()) {
            const std::filesystem::path folder = root / std::string(profile.identifier);
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (error) {
                std::fprintf(stderr, "switchsynth: cannot create %s: %s\n", folder.c_str(),
                             error.message().c_str());
                return 1;
            }
            for (const SampleFile& file : sampleFiles()) {
                const Take take = synthesizeTake(profile, file);
                const bool written =
                    whole ? writeWav(folder / std::string(file.fileName), take.whole)
                          : writeWav(folder / std::string(file.fileName), take.press) &&
                                writeWav(folder / std::string(file.releaseFileName), take.release);
                if (!written) {
                    return 1;
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "switchsynth: %s\n", error.what());
        return 1;
    }
    return 0;
}
