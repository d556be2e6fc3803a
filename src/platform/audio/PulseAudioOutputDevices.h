#pragma once

#include "platform/audio/AudioOutputDevices.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>

// The outputs (sinks) of the PulseAudio server, or of PipeWire's PulseAudio service, over a light
// connection of its own that lives only while the list is watched. The server's sink events keep
// the list current. Where no server answers, the state is `unavailable` and the connection is
// tried again now and then while watched; a server that goes away is asked again at once (it is
// usually restarting), and only then counts as gone. It never starts a server.
class PulseAudioOutputDevices : public AudioOutputDevices {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};

    explicit PulseAudioOutputDevices(QObject* parent = nullptr);
    ~PulseAudioOutputDevices() override;

protected:
    void startWatching() override;
    void stopWatching() override;

private:
    class Connection;
    void connectNow();
    // On the main thread, from the connection numbered `generation`.
    void listed(std::uint64_t generation, std::vector<AudioOutputDevice> devices);
    void ended(std::uint64_t generation, bool wasReady);

    std::unique_ptr<Connection> connection_;
    // Numbers connections, so that news from one that is gone is ignored.
    std::uint64_t generation_ = 0;
    QTimer retry_;
};
