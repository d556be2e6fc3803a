// A sample file as the engine decodes it: whatever it holds, the reader either refuses it or
// returns a sample within the bounds of a key sound, as large as it says.
#include "FuzzFile.h"

#include "platform/audio/AudioFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const auto path = file.write("key_01.wav", data, size);

    const auto sample = AudioFileReader::read(path);
    if (!sample) {
        return 0;
    }
    const bool bounded =
        sample->channels >= 1 && sample->channels <= AudioFileReader::maximumChannels &&
        sample->sampleRate >= AudioFileReader::minimumSampleRate &&
        sample->sampleRate <= AudioFileReader::maximumSampleRate && sample->frameCount > 0 &&
        sample->frameCount <=
            static_cast<std::uint32_t>(AudioFileReader::maximumSeconds * sample->sampleRate) &&
        sample->samples.size() == static_cast<std::size_t>(sample->frameCount) *
                                      static_cast<std::size_t>(sample->channels);
    if (!bounded) {
        std::abort();
    }
    return 0;
}
