#pragma once

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// What every connection of ours to the sound server does alike: it names the program, and it
// lets go of the context without any callback reaching its owner afterwards.
namespace PulseAudioClient {

// A context on `mainloop` that the server lists as Tastolino; nullptr when none could be made.
pa_context* newContext(pa_threaded_mainloop* mainloop, const char* name);
// Under the main loop's lock: no callback of the context runs after this; `context` is nullptr.
void closeContext(pa_context*& context);
// Lets an operation run to its end without waiting for it.
void dropOperation(pa_operation* operation);

} // namespace PulseAudioClient
