#include "platform/threads/CurrentThread.h"

#include <pthread.h>

namespace CurrentThread {

void setName(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

} // namespace CurrentThread
