#include "platform/audio/AudioFileReader.h"
#include "support/SampleFixture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Damaged samples are read on the sound engine's loader thread while the main thread opens its
// X11 connections. libsndfile closes the descriptor it was handed when it refuses a file, and the
// reader closed it again: that second close hit whatever another thread had opened under the
// same number meanwhile, and one start in fifty ended with "The X11 connection broke". Here
// another thread keeps a descriptor of its own open while damaged files are read: none of its
// descriptors is ever closed under it.
TEST(AudioFileReader, ADamagedSampleNeverClosesAnotherThreadsDescriptor) {
    TemporaryDirectory directory;
    const auto cut = directory.path() / "cut.wav";
    SampleFixture::writeTone(cut, 440.0, 0.05);
    std::filesystem::resize_file(cut, 30);
    const auto garbage = directory.path() / "garbage.wav";
    std::ofstream(garbage) << "RIFF but not really a wave file at all";

    std::atomic<bool> done{false};
    std::atomic<int> lost{0};
    std::thread other([&] {
        while (!done) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            struct stat opened {};
            ::fstat(fd, &opened);
            for (int look = 0; look < 20; ++look) {
                struct stat now {};
                if (::fstat(fd, &now) != 0 || now.st_rdev != opened.st_rdev ||
                    now.st_ino != opened.st_ino) {
                    ++lost;
                    break;
                }
            }
            ::close(fd);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until && lost == 0) {
        EXPECT_FALSE(AudioFileReader::read(++reads % 2 ? cut : garbage).has_value());
    }
    done = true;
    other.join();
    EXPECT_EQ(lost, 0) << "after " << reads << " reads of damaged files";
}

} // namespace
