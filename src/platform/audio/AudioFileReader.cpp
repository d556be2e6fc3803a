#include "platform/audio/AudioFileReader.h"

#include "platform/files/UserFiles.h"

#include <sndfile.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <new>

namespace AudioFileReader {

namespace {

// libsndfile reads through these, never through the descriptor itself: handed a descriptor, it
// closes it when it refuses the file (whatever it was told), and a second close by the owner
// then hits whatever another thread opened under that number meanwhile (an X11 connection, say).
struct Source {
    int descriptor;
    sf_count_t size;
    sf_count_t position = 0;
};

sf_count_t sourceLength(void* data) {
    return static_cast<Source*>(data)->size;
}

sf_count_t sourceSeek(sf_count_t offset, int whence, void* data) {
    auto* source = static_cast<Source*>(data);
    const sf_count_t base = whence == SEEK_CUR   ? source->position
                            : whence == SEEK_END ? source->size
                                                 : 0;
    if (base + offset < 0) {
        return -1;
    }
    source->position = base + offset;
    return source->position;
}

sf_count_t sourceRead(void* buffer, sf_count_t count, void* data) {
    auto* source = static_cast<Source*>(data);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(source->descriptor, static_cast<char*>(buffer) + done,
                    static_cast<std::size_t>(count - done), static_cast<off_t>(source->position));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
        source->position += got;
    }
    return done;
}

sf_count_t sourceWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t sourceTell(void* data) {
    return static_cast<Source*>(data)->position;
}

} // namespace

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
    return readDescriptor(descriptor, Limits{}).sample;
}

Outcome readDescriptor(int descriptor, const Limits& limits) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return {std::nullopt, Failure::unsupported};
    }
    Source source{descriptor, static_cast<sf_count_t>(status.st_size)};
    SF_VIRTUAL_IO io{&sourceLength, &sourceSeek, &sourceRead, &sourceWrite, &sourceTell};
    SF_INFO info{};
    SNDFILE* handle = sf_open_virtual(&io, SFM_READ, &info, &source);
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
