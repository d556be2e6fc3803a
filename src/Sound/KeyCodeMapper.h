#pragma once

#include "Sound/KeyCategory.h"
#include "Sound/Point3D.h"

#include <cstdint>

// Turns a virtual key code into the sample category it plays and the point on a small virtual
// keyboard in front of the listener where it sounds. Pure, thread-safe, allocation-free.
namespace KeyCodeMapper {

KeyCategory category(std::uint16_t keyCode);
Point3D spatialPosition(std::uint16_t keyCode);

} // namespace KeyCodeMapper
