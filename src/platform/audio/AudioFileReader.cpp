#include "platform/audio/AudioFileReader.h"

#include "platform/files/UserFiles.h"

#include <sndfile.h>
#include <unistd.h>

#include <new>

namespace AudioFileReader {

std::optional<DecodedSample> read(const std::filesystem::path& file) {
    // Opened without blocking and checked as opened: a FIFO or a device in a sample folder is
    // skipped, not waited on.
    const int descriptor = UserFiles::openRegularFile(file);
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct DescriptorCloser {
        int descriptor;
        ~DescriptorCloser() { ::close(descriptor); }
    } descriptorCloser{descriptor};

    SF_INFO info{};
    SNDFILE* handle = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (handle == nullptr) {
        return std::nullopt;
    }
    struct Closer {
        SNDFILE* handle;
        ~Closer() { sf_close(handle); }
    } closer{handle};

    if (info.channels <= 0 || info.channels > maximumChannels ||
        info.samplerate < minimumSampleRate || info.samplerate > maximumSampleRate ||
        info.frames <= 0 || info.frames > sf_count_t{maximumSeconds} * info.samplerate) {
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
    }
    // A file that ends before its declared length is damaged; it is not played in part.
    if (sf_readf_float(handle, sample.samples.data(), info.frames) != info.frames) {
        return std::nullopt;
    }
    return sample;
}

} // namespace AudioFileReader
