#include "platform/process/ProcessMemory.h"

#include <malloc.h>

namespace ProcessMemory {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
