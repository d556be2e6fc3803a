#include "Core/KeyFormatter.h"

#include "Core/VirtualKeyCode.h"

#include <array>

namespace KeyFormatter {
namespace {

namespace vk = VirtualKeyCode;
constexpr std::size_t tableSize = vk::tableSize;

// Upper-case letter of each letter key, built once on first use.
const std::array<char, tableSize>& letterLabels() {
    static const std::array<char, tableSize> table = [] {
        struct Letter {
            char letter;
            std::uint16_t keyCode;
        };
        constexpr Letter letters[] = {
            {'A', vk::a}, {'B', vk::b}, {'C', vk::c}, {'D', vk::d}, {'E', vk::e}, {'F', vk::f},
            {'G', vk::g}, {'H', vk::h}, {'I', vk::i}, {'J', vk::j}, {'K', vk::k}, {'L', vk::l},
            {'M', vk::m}, {'N', vk::n}, {'O', vk::o}, {'P', vk::p}, {'Q', vk::q}, {'R', vk::r},
            {'S', vk::s}, {'T', vk::t}, {'U', vk::u}, {'V', vk::v}, {'W', vk::w}, {'X', vk::x},
            {'Y', vk::y}, {'Z', vk::z},
        };
        std::array<char, tableSize> map{};
        for (const auto& entry : letters) {
            map[entry.keyCode] = entry.letter;
        }
        return map;
    }();
    return table;
}

constexpr std::string_view lowerCaseLetters = "abcdefghijklmnopqrstuvwxyz";

std::optional<std::string_view> punctuationLabel(std::uint16_t keyCode, bool shiftHeld) {
    switch (keyCode) {
    case vk::equal:
        return shiftHeld ? "+" : "=";
    case vk::minus:
        return shiftHeld ? "_" : "-";
    case vk::rightBracket:
        return shiftHeld ? "}" : "]";
    case vk::leftBracket:
        return shiftHeld ? "{" : "[";
    case vk::quote:
        return shiftHeld ? "\"" : "'";
    case vk::semicolon:
        return shiftHeld ? ":" : ";";
    case vk::backslash:
        return shiftHeld ? "|" : "\\";
    case vk::comma:
        return shiftHeld ? "<" : ",";
    case vk::slash:
        return shiftHeld ? "?" : "/";
    case vk::period:
        return shiftHeld ? ">" : ".";
    case vk::grave:
        return shiftHeld ? "~" : "`";
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string_view> visualizerLabel(std::uint16_t keyCode) {
    switch (keyCode) {
    case vk::returnKey:
    case vk::keypadEnter:
        return "\u21a9"; // ↩
    case vk::tab:
        return "\u21e5"; // ⇥
    case vk::space:
        return std::nullopt;
    case vk::deleteKey:
    case vk::forwardDelete:
        return "\u232b"; // ⌫
    // The modifiers by the names on Linux keyboards and in its shortcuts, not by Apple's signs.
    case vk::rightCommand:
    case vk::command:
        return "super";
    case vk::shift:
    case vk::rightShift:
        return "\u21e7"; // ⇧
    case vk::capsLock:
        return "\u21ea"; // ⇪
    case vk::option:
    case vk::rightOption:
        return "alt";
    case vk::control:
    case vk::rightControl:
        return "ctrl";
    default:
        break;
    }
    if (keyCode < tableSize) {
        if (const char letter = letterLabels()[keyCode]) {
            return lowerCaseLetters.substr(static_cast<std::size_t>(letter - 'A'), 1);
        }
    }
    return punctuationLabel(keyCode, false);
}

} // namespace KeyFormatter
