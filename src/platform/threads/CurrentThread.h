#pragma once

namespace CurrentThread {

// Names the calling thread as debuggers, `top -H` and crash reports show it (at most 15 bytes).
void setName(const char* name);

} // namespace CurrentThread
