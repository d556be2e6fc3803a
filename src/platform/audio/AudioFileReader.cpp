#include "platform/audio/AudioFileReader.h"

#include <sndfile.h>

#include <limits>
#include <new>

namespace AudioFileReader {

std::optional<DecodedSample> read(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        return std::nullopt;
    }
    struct Closer {
        SNDFILE* handle;
        ~Closer() { sf_close(handle); }
    } closer{handle};

    // Frame counts are 32-bit from here on; longer files are not samples we can hold.
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0 ||
        info.frames > sf_count_t{std::numeric_limits<std::uint32_t>::max()}) {
        return std::nullopt;
    }

    DecodedSample sample;
    sample.channels = info.channels;
    sample.sampleRate = info.samplerate;
    sample.frameCount = static_cast<std::uint32_t>(info.frames);
    try {
        sample.samples.resize(static_cast<std::size_t>(info.frames) *
                              static_cast<std::size_t>(info.channels));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    // A file that ends before its declared length is damaged; it is not played in part.
    if (sf_readf_float(handle, sample.samples.data(), info.frames) != info.frames) {
        return std::nullopt;
    }
    return sample;
}

} // namespace AudioFileReader
