#include "platform/input/EvdevKeyEventSource.h"

#include "platform/input/EvdevRecordReader.h"
#include "platform/input/VirtualKeyCodes.h"

#include <linux/input.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace {

// Without a folder watch (no /dev/input yet, or no inotify) the folder is scanned this often;
// with passes of at most 0.25 s, a new keyboard is found within a second.
constexpr std::chrono::milliseconds rescanInterval{500};

constexpr std::size_t bitsPerLong = sizeof(unsigned long) * CHAR_BIT;

bool testBit(const unsigned long* bits, unsigned bit) {
    return (bits[bit / bitsPerLong] >> (bit % bitsPerLong)) & 1UL;
}

bool isEventDeviceName(const char* name) {
    return std::strncmp(name, "event", 5) == 0;
}

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

struct EvdevKeyEventSource::Device {
    std::string name;
    int fd = -1;
    EvdevRecordReader records;

    ~Device() { closeDescriptor(fd); }
};

bool EvdevKeyEventSource::reportsLetterKeys(int fd) {
    unsigned long eventTypes[(EV_MAX + bitsPerLong) / bitsPerLong] = {};
    if (::ioctl(fd, EVIOCGBIT(0, sizeof eventTypes), eventTypes) < 0 ||
        !testBit(eventTypes, EV_KEY)) {
        return false;
    }
    unsigned long keys[(KEY_MAX + bitsPerLong) / bitsPerLong] = {};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) {
        return false;
    }
    constexpr unsigned letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                    KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                    KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    return std::all_of(std::begin(letters), std::end(letters),
                       [&](unsigned key) { return testBit(keys, key); });
}

bool EvdevKeyEventSource::hasReadableKeyboard(const std::filesystem::path& folder,
                                              DeviceProbe probe) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        if (!isEventDeviceName(name.c_str())) {
            continue;
        }
        int fd = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const bool keyboard = probe(fd);
        closeDescriptor(fd);
        if (keyboard) {
            return true;
        }
    }
    return false;
}

EvdevKeyEventSource::EvdevKeyEventSource(std::filesystem::path folder_, DeviceProbe probe_)
    : folder(std::move(folder_)), probe(probe_) {
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    // Without inotify the folder is still rescanned now and then.
    inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    sessionChanges = std::make_unique<SessionActivity::Subscription>([this] { wakeUp(); });
    sessionWasActive = SessionActivity::isActive();
    watchFolder();
    scanFolder();
}

EvdevKeyEventSource::~EvdevKeyEventSource() {
    // Before the wake-up descriptor closes: a late wake-up would write into whatever reuses it.
    sessionChanges.reset();
    devices.clear();
    closeDescriptor(inotifyFd);
    closeDescriptor(wakeFd);
}

void EvdevKeyEventSource::wakeUp() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
}

void EvdevKeyEventSource::watchFolder() {
    if (inotifyFd < 0) {
        return;
    }
    // IN_ATTRIB: udev creates the node for root first and grants access a moment later.
    watch = ::inotify_add_watch(inotifyFd, folder.c_str(),
                                IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
}

void EvdevKeyEventSource::scanFolder() {
    lastScan = std::chrono::steady_clock::now();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        if (isEventDeviceName(name.c_str())) {
            openDevice(name);
        }
    }
}

void EvdevKeyEventSource::openDevice(const std::string& name) {
    if (!SessionActivity::isActive()) {
        return;
    }
    const bool alreadyOpen = std::any_of(devices.begin(), devices.end(),
                                         [&](const auto& device) { return device->name == name; });
    if (alreadyOpen) {
        return;
    }
    const auto path = folder / name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (!probe(fd)) {
        closeDescriptor(fd);
        return;
    }
    auto device = std::make_unique<Device>();
    device->name = name;
    device->fd = fd;
    devices.push_back(std::move(device));
    pollListStale = true;
}

void EvdevKeyEventSource::closeDevice(const std::string& name) {
    const auto removed = std::remove_if(devices.begin(), devices.end(),
                                        [&](const auto& device) { return device->name == name; });
    if (removed != devices.end()) {
        devices.erase(removed, devices.end());
        pollListStale = true;
    }
}

void EvdevKeyEventSource::readFolderChanges() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const auto length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0) {
            return;
        }
        for (const char* at = buffer; at < buffer + length;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const char* name = at + sizeof(inotify_event);
            at += sizeof(inotify_event) + event.len;

            if (event.mask & IN_Q_OVERFLOW) {
                scanFolder();
            } else if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder itself went away: fall back to looking for it now and then.
                if (watch >= 0 && !(event.mask & IN_IGNORED)) {
                    ::inotify_rm_watch(inotifyFd, watch);
                }
                watch = -1;
            } else if (event.len > 0 && isEventDeviceName(name)) {
                if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                    closeDevice(name);
                } else {
                    openDevice(name);
                }
            }
        }
    }
}

bool EvdevKeyEventSource::readDevice(Device& device, KeyEventCallback callback, void* userInfo) {
    const auto length = ::read(device.fd, device.records.space(), device.records.spaceLeft());
    if (length < 0) {
        return errno == EAGAIN || errno == EINTR;
    }
    if (length == 0) {
        return false;
    }
    device.records.consume(static_cast<std::size_t>(length), callback, userInfo);
    return true;
}

void EvdevKeyEventSource::rebuildPollList() {
    pollList.clear();
    pollList.push_back({wakeFd, POLLIN, 0});
    pollList.push_back({inotifyFd, POLLIN, 0});
    for (const auto& device : devices) {
        pollList.push_back({device->fd, POLLIN, 0});
    }
    pollListStale = false;
}

void EvdevKeyEventSource::followSession() {
    const bool active = SessionActivity::isActive();
    if (!active && !devices.empty()) {
        devices.clear();
        pollListStale = true;
    }
    if (active && !sessionWasActive) {
        scanFolder();
    }
    sessionWasActive = active;
}

void EvdevKeyEventSource::runOnce(std::chrono::milliseconds timeout, KeyEventCallback callback,
                                  void* userInfo) {
    followSession();
    if (watch < 0) {
        timeout = std::min(timeout, rescanInterval);
        if (std::chrono::steady_clock::now() - lastScan >= rescanInterval) {
            watchFolder();
            scanFolder();
        }
    }
    if (pollListStale) {
        rebuildPollList();
    }

    const int ready = ::poll(pollList.data(), pollList.size(), static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return;
    }

    if (pollList[0].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] auto drained = ::read(wakeFd, &count, sizeof count);
    }

    // Devices first: the poll list still matches the device list until the folder's changes are
    // applied.
    bool anyGone = false;
    constexpr std::size_t firstDevice = 2;
    for (std::size_t index = firstDevice; index < pollList.size(); ++index) {
        const auto events = pollList[index].revents;
        if (events == 0) {
            continue;
        }
        auto& device = *devices[index - firstDevice];
        const bool alive =
            (events & POLLNVAL) == 0 && ((events & (POLLIN | POLLHUP | POLLERR)) == 0 ||
                                         readDevice(device, callback, userInfo));
        if (!alive) {
            closeDescriptor(device.fd);
            anyGone = true;
        }
    }
    if (anyGone) {
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [](const auto& device) { return device->fd < 0; }),
                      devices.end());
        pollListStale = true;
    }

    if (pollList[1].revents & POLLIN) {
        readFolderChanges();
    }
}
