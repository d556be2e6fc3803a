#include "platform/audio/SoundLibraryMessages.h"

#include <dlfcn.h>

#include <cstdlib>

namespace SoundLibraryMessages {
namespace {

// libasound's error handler type; its last arguments are printf's.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void keepOutOfStandardError() {
    // OpenAL Soft reads its log level when it first opens a device; an explicit choice stays.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL Soft loads libasound itself when it tries ALSA. Loaded here first, it is the same
    // library then (one copy per soname), so the handler set here is the one it calls. Kept
    // loaded for good; not linked, so a machine without libasound loses nothing.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return;
    }
    if (auto* set =
            reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))) {
        set(&ignoreAlsaError);
    }
}

} // namespace SoundLibraryMessages
