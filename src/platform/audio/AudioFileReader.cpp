#include "platform/audio/AudioFileReader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace AudioFileReader {

std::optional<DecodedSample> read(const std::filesystem::path& file) {
    // Opened without blocking and checked as opened: a FIFO or a device in a sample folder is
    // skipped, not waited on.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct DescriptorCloser {
        int descriptor;
        ~DescriptorCloser() { ::close(descriptor); }
    } descriptorCloser{descriptor};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return readDescriptor(descriptor, Limits{}).sample;
}

Outcome readDescriptor(int descriptor, const Limits& limits) {
    SF_INFO info{};
    SNDFILE* handle = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (handle == nullptr) {
        return {std::nullopt, Failure::unsupported};
    }
    struct Closer {
        SNDFILE* handle;
        ~Closer() { sf_close(handle); }
    } closer{handle};

    if (info.channels <= 0 || info.channels > maximumChannels ||
        info.samplerate < minimumSampleRate || info.samplerate > maximumSampleRate) {
        return {std::nullopt, Failure::badFormat};
    }
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    if (info.frames <= 0) {
        return {std::nullopt, Failure::empty, 0.0};
    }
    if (seconds > limits.maximumSeconds || info.frames > sf_count_t{UINT32_MAX}) {
        return {std::nullopt, Failure::tooLong, seconds};
    }
    const auto sampleCount =
        static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels);
    if (sampleCount > limits.maximumDecodedBytes / sizeof(float)) {
        return {std::nullopt, Failure::tooLarge, seconds};
    }

    DecodedSample sample;
    sample.channels = info.channels;
    sample.sampleRate = info.samplerate;
    sample.frameCount = static_cast<std::uint32_t>(info.frames);
    try {
        sample.samples.resize(sampleCount);
    } catch (const std::bad_alloc&) {
        return {std::nullopt, Failure::tooLarge, seconds};
    }
    // A file that ends before its declared length is damaged; it is not played in part.
    if (sf_readf_float(handle, sample.samples.data(), info.frames) != info.frames) {
        return {std::nullopt, Failure::damaged, seconds};
    }
    return {std::move(sample), Failure::none, seconds};
}

Outcome readBelow(const std::filesystem::path& root, const std::string& relative,
                  const Limits& limits, FolderTree::Result& opened) {
    const int descriptor = FolderTree::openRegularFileBelow(root, relative, opened);
    if (descriptor < 0) {
        return {};
    }
    Outcome outcome = readDescriptor(descriptor, limits);
    ::close(descriptor);
    return outcome;
}

} // namespace AudioFileReader
