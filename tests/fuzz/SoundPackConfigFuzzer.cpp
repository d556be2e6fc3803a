// A sound pack's config.json as the pack loader reads it, beside one short sound file "a.wav" (and
// nothing else): whatever it says, loading either refuses it with a message or gives sounds that
// are whole, within the limits, and that every key and category points into.
#include "FuzzFile.h"

#include "Core/VirtualKeyCode.h"
#include "Sound/SoundPackDecoder.h"
#include "platform/audio/WaveFileWriter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

void writeSound(const std::filesystem::path& file) {
    // 0.25 s at 8 kHz: slices of it start and end anywhere a config can put them.
    std::vector<float> tone(2000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(0.5 * std::sin(0.3 * static_cast<double>(i)));
    }
    WaveFileWriter writer;
    std::string error;
    if (!writer.open(file, 8000, 1, error) || !writer.write(tone.data(), tone.size(), error)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const auto config = file.write("config.json", data, size);
    writeSound(file.folder() / "a.wav");

    QString error;
    const auto loaded = SoundPackDecoder::load(file.folder(), error);
    if (!loaded) {
        if (error.isEmpty()) {
            std::abort(); // refused without saying why
        }
        return 0;
    }
    const SoundContent& content = loaded->content;
    std::size_t bytes = 0;
    for (const DecodedSample& sample : content.samples) {
        if (sample.frameCount == 0 || sample.channels < 1 ||
            sample.samples.size() != std::size_t{sample.frameCount} * sample.channels ||
            static_cast<double>(sample.frameCount) / sample.sampleRate >
                SoundPackDecoder::maximumSecondsPerSound + 0.001) {
            std::abort();
        }
        bytes += sample.samples.size() * sizeof(float);
    }
    if (bytes > SoundPackDecoder::maximumDecodedBytes) {
        std::abort();
    }
    for (const auto& list : content.categorySamples) {
        for (const std::uint32_t index : list) {
            if (index >= content.samples.size()) {
                std::abort();
            }
        }
    }
    const auto inRange = [&](const std::vector<std::uint32_t>& list) {
        return std::all_of(list.begin(), list.end(),
                           [&](std::uint32_t index) { return index < content.samples.size(); });
    };
    for (const auto& byKey : {content.keySamples, content.keyReleases}) {
        for (const auto& [key, list] : byKey) {
            if (key >= VirtualKeyCode::tableSize || list.empty() || !inRange(list)) {
                std::abort();
            }
        }
    }
    for (const auto& [press, release] : content.takeReleases) {
        if (press >= content.samples.size() || release >= content.samples.size()) {
            std::abort();
        }
    }
    if (!inRange(content.sharedReleases)) {
        std::abort();
    }
    return 0;
}
