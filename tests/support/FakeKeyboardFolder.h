#pragma once

#include "support/TemporaryDirectory.h"

#include <linux/input.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// A stand-in for /dev/input: each "device" is a named pipe that the test writes evdev records
// into. The source opens the read end like a device node; closing the write end is an unplug.
class FakeKeyboardFolder {
public:
    ~FakeKeyboardFolder() {
        for (auto& [name, fd] : writers) {
            ::close(fd);
        }
    }

    // Pipes stand in for keyboards; anything else in the folder is not one.
    static bool isKeyboard(int fd) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
    }

    std::filesystem::path path() const { return directory.path(); }

    // Read-write, so that opening never waits for the other end.
    void plug(const std::string& name) {
        const auto file = directory.path() / name;
        ::mkfifo(file.c_str(), 0600);
        writers[name] = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }

    void unplug(const std::string& name) {
        ::close(writers.at(name));
        writers.erase(name);
        std::filesystem::remove(directory.path() / name);
    }

    void writeBytes(const std::string& name, const void* bytes, std::size_t size) {
        [[maybe_unused]] auto written = ::write(writers.at(name), bytes, size);
    }

    static input_event record(std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        return event;
    }

    // One record, followed by the report separator a real keyboard sends.
    void send(const std::string& name, std::uint16_t type, std::uint16_t code, std::int32_t value) {
        const input_event events[] = {record(type, code, value), record(EV_SYN, SYN_REPORT, 0)};
        writeBytes(name, events, sizeof events);
    }

    void key(const std::string& name, std::uint16_t code, std::int32_t value) {
        send(name, EV_KEY, code, value);
    }

private:
    TemporaryDirectory directory;
    std::map<std::string, int> writers;
};
