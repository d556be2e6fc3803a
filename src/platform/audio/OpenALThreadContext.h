#pragma once

#include <AL/alc.h>

// Every thread that talks to an OpenAL context makes it its own (ALC_EXT_thread_local_context);
// there is no process-wide current context, so several devices (the renderer, the output, tests)
// never step on each other.
namespace OpenALThreadContext {

// Makes `context` current on the calling thread; false when it is null or refused. The thread
// lets go of it again before it ends.
bool makeCurrent(ALCcontext* context);
// Lets go of `context` if it is current on the calling thread (before it is destroyed).
void release(ALCcontext* context);

} // namespace OpenALThreadContext
