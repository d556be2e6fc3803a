#include "platform/audio/PulseAudioClient.h"

#include <pulse/pulseaudio.h>

namespace PulseAudioClient {

pa_context* newContext(pa_threaded_mainloop* mainloop, const char* name) {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tastolino");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "tastolino");
    pa_context* context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop), name, properties);
    pa_proplist_free(properties);
    return context;
}

void closeContext(pa_context*& context) {
    if (context == nullptr) {
        return;
    }
    // Disconnecting cancels the requests still out.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

void dropOperation(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

} // namespace PulseAudioClient
