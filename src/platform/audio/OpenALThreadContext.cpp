#include "platform/audio/OpenALThreadContext.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

namespace {

// A thread that ends with a context current makes OpenAL complain about a leak (the key
// monitor's thread ends at every pause); C++ thread-local destructors run before OpenAL's own
// thread clean-up, so this lets go of it first.
struct ThreadContextRelease {
    ~ThreadContextRelease() {
        if (alcGetThreadContext() != nullptr) {
            alcSetThreadContext(nullptr);
        }
    }
};

} // namespace

namespace OpenALThreadContext {

bool makeCurrent(ALCcontext* context) {
    if (context == nullptr) {
        return false;
    }
    if (alcGetThreadContext() != context) {
        thread_local ThreadContextRelease release;
        return alcSetThreadContext(context) == ALC_TRUE;
    }
    return true;
}

void release(ALCcontext* context) {
    if (context != nullptr && alcGetThreadContext() == context) {
        alcSetThreadContext(nullptr);
    }
}

} // namespace OpenALThreadContext
