#pragma once

#include "platform/audio/AudioOutputDevices.h"

// The sound server's outputs as a picture needs them: set by the gallery, so it shows each state
// and not this machine's; nothing is asked of a server.
class PictureAudioOutputDevices : public AudioOutputDevices {
public:
    using AudioOutputDevices::publish;
};
