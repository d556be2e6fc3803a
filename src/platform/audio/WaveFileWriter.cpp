#include "platform/audio/WaveFileWriter.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

WaveFileWriter::~WaveFileWriter() {
    close();
}

bool WaveFileWriter::open(const std::filesystem::path& file, int sampleRate, int channels,
                          std::string& error) {
    close();
    // Opened here rather than by libsndfile, so that a failure carries the system's own reason.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        error = sf_strerror(nullptr);
        ::close(descriptor);
        return false;
    }
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    channels_ = channels;
    return true;
}

bool WaveFileWriter::write(const float* frames, std::size_t count, std::string& error) {
    if (file_ == nullptr) {
        error = "not open";
        return false;
    }
    const auto written = sf_writef_float(file_, frames, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count)) {
        error = sf_strerror(file_);
        return false;
    }
    return true;
}

void WaveFileWriter::close() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
}
