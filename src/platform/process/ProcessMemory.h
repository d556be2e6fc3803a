#pragma once

// The process's own memory.
namespace ProcessMemory {

// Hands memory that was freed back to the system. The C library keeps freed blocks for reuse,
// counted as the process's own; after a large, rare release (a profile's sounds replaced) they
// would stay so until the next one.
void returnFreedMemory();

} // namespace ProcessMemory
