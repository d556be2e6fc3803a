#include "Sound/KeyCodeMapper.h"

#include "Core/VirtualKeyCode.h"

#include <array>
#include <optional>

namespace KeyCodeMapper {
namespace {

namespace vk = VirtualKeyCode;

// The tables are flat arrays indexed by code, so a lookup is one bounds check and one load.
constexpr std::size_t tableSize = vk::tableSize;

constexpr float depth = -0.35f;

struct KeyPlace {
    std::uint16_t keyCode;
    float pan;
    float row;
};

// Left to right within each row: pan steps of 0.05; row 0 is the number and top letter rows,
// 0.5 the home row, 1.0 the bottom letter row.
constexpr KeyPlace keyPlaces[] = {
    {vk::grave, 0.00f, 0.0f}, {vk::one, 0.05f, 0.0f},   {vk::two, 0.10f, 0.0f},
    {vk::three, 0.15f, 0.0f}, {vk::four, 0.20f, 0.0f},  {vk::five, 0.25f, 0.0f},
    {vk::six, 0.30f, 0.0f},   {vk::seven, 0.35f, 0.0f}, {vk::eight, 0.40f, 0.0f},
    {vk::nine, 0.45f, 0.0f},  {vk::zero, 0.50f, 0.0f},  {vk::minus, 0.55f, 0.0f},
    {vk::equal, 0.60f, 0.0f},

    {vk::q, 0.05f, 0.0f},     {vk::w, 0.10f, 0.0f},     {vk::e, 0.15f, 0.0f},
    {vk::r, 0.20f, 0.0f},     {vk::t, 0.25f, 0.0f},     {vk::y, 0.30f, 0.0f},
    {vk::u, 0.35f, 0.0f},     {vk::i, 0.40f, 0.0f},     {vk::o, 0.45f, 0.0f},
    {vk::p, 0.50f, 0.0f},

    {vk::a, 0.05f, 0.5f},     {vk::s, 0.10f, 0.5f},     {vk::d, 0.15f, 0.5f},
    {vk::f, 0.20f, 0.5f},     {vk::g, 0.25f, 0.5f},     {vk::h, 0.30f, 0.5f},
    {vk::j, 0.35f, 0.5f},     {vk::k, 0.40f, 0.5f},     {vk::l, 0.45f, 0.5f},

    {vk::z, 0.05f, 1.0f},     {vk::x, 0.10f, 1.0f},     {vk::c, 0.15f, 1.0f},
    {vk::v, 0.20f, 1.0f},     {vk::b, 0.25f, 1.0f},     {vk::n, 0.30f, 1.0f},
    {vk::m, 0.35f, 1.0f},
};

using FloatMap = std::array<std::optional<float>, tableSize>;

// Each table is built once, on first use; function-local statics make that thread-safe.
const FloatMap& panPositionByKeyCode() {
    static const FloatMap table = [] {
        FloatMap map{};
        for (const auto& place : keyPlaces) {
            map[place.keyCode] = place.pan;
        }
        return map;
    }();
    return table;
}

const FloatMap& rowByKeyCode() {
    static const FloatMap table = [] {
        FloatMap map{};
        for (const auto& place : keyPlaces) {
            map[place.keyCode] = place.row;
        }
        return map;
    }();
    return table;
}

float yPosition(float row) {
    if (row == 0.0f) {
        return 0.04f;
    }
    if (row == 1.0f) {
        return -0.04f;
    }
    return 0.0f;
}

} // namespace

KeyCategory category(std::uint16_t keyCode) {
    if (keyCode == vk::returnKey || keyCode == vk::keypadEnter) {
        return KeyCategory::enter;
    }
    if (keyCode == vk::space) {
        return KeyCategory::space;
    }
    if (keyCode == vk::deleteKey || keyCode == vk::forwardDelete) {
        return KeyCategory::backspace;
    }
    if (vk::isModifier(keyCode)) {
        return KeyCategory::modifier;
    }
    return KeyCategory::normal;
}

Point3D spatialPosition(std::uint16_t keyCode) {
    if (keyCode == vk::returnKey || keyCode == vk::keypadEnter) {
        return {0.12f, 0.0f, depth};
    }
    if (keyCode == vk::space) {
        return {0.0f, -0.04f, depth};
    }
    // The backspace keys sit to the left, mirroring the return keys.
    if (keyCode == vk::deleteKey || keyCode == vk::forwardDelete) {
        return {-0.12f, 0.04f, depth};
    }
    if (vk::isModifier(keyCode)) {
        return {-0.15f, -0.04f, depth};
    }
    if (keyCode < tableSize) {
        if (const auto pan = panPositionByKeyCode()[keyCode]) {
            // Single precision, in this order: centre, double, scale.
            const float centred = *pan - 0.5f;
            const float doubled = centred * 2.0f;
            const float x = doubled * 0.15f;
            const auto row = rowByKeyCode()[keyCode];
            const float y = row ? yPosition(*row) : 0.0f;
            return {x, y, depth};
        }
    }
    return {0.0f, 0.0f, depth};
}

} // namespace KeyCodeMapper
