#pragma once

#include "platform/audio/AudioOutputDevices.h"

// The outputs of a sound server, as a test sets them, where the window under test should not
// depend on this machine's server. Counts how often it was watched.
class FakeAudioOutputDevices : public AudioOutputDevices {
public:
    using AudioOutputDevices::publish;

    int starts = 0;
    int stops = 0;

protected:
    void startWatching() override { ++starts; }
    void stopWatching() override { ++stops; }
};
