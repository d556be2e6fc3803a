#include "platform/audio/AudioOutputDevices.h"

AudioOutputDevices::AudioOutputDevices(QObject* parent) : QObject(parent) {}

AudioOutputDevices::~AudioOutputDevices() = default;

const AudioOutputDevice* AudioOutputDevices::device(const QString& name) const {
    for (const AudioOutputDevice& device : devices_) {
        if (device.name == name) {
            return &device;
        }
    }
    return nullptr;
}

void AudioOutputDevices::watch() {
    if (watchers_++ == 0) {
        startWatching();
    }
}

void AudioOutputDevices::unwatch() {
    if (watchers_ > 0 && --watchers_ == 0) {
        stopWatching();
    }
}

void AudioOutputDevices::publish(State state, std::vector<AudioOutputDevice> devices) {
    if (state == state_ && devices == devices_) {
        return;
    }
    state_ = state;
    devices_ = std::move(devices);
    emit changed();
}
