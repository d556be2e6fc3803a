#include "Core/KeyFormatter.h"

#include <array>

namespace KeyFormatter {
namespace {

constexpr std::size_t tableSize = 128;

// Upper-case letter of each letter key, built once on first use.
const std::array<char, tableSize>& letterLabels() {
    static const std::array<char, tableSize> table = [] {
        struct Letter {
            char letter;
            std::uint16_t keyCode;
        };
        constexpr Letter letters[] = {
            {'A', 0},  {'B', 11}, {'C', 8},  {'D', 2},  {'E', 14}, {'F', 3},  {'G', 5},
            {'H', 4},  {'I', 34}, {'J', 38}, {'K', 40}, {'L', 37}, {'M', 46}, {'N', 45},
            {'O', 31}, {'P', 35}, {'Q', 12}, {'R', 15}, {'S', 1},  {'T', 17}, {'U', 32},
            {'V', 9},  {'W', 13}, {'X', 7},  {'Y', 16}, {'Z', 6},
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
    case 24:
        return shiftHeld ? "+" : "=";
    case 27:
        return shiftHeld ? "_" : "-";
    case 30:
        return shiftHeld ? "}" : "]";
    case 33:
        return shiftHeld ? "{" : "[";
    case 39:
        return shiftHeld ? "\"" : "'";
    case 41:
        return shiftHeld ? ":" : ";";
    case 42:
        return shiftHeld ? "|" : "\\";
    case 43:
        return shiftHeld ? "<" : ",";
    case 44:
        return shiftHeld ? "?" : "/";
    case 47:
        return shiftHeld ? ">" : ".";
    case 50:
        return shiftHeld ? "~" : "`";
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string_view> visualizerLabel(std::uint16_t keyCode) {
    switch (keyCode) {
    case 36:
    case 76:
        return "\u21a9"; // ↩
    case 48:
        return "\u21e5"; // ⇥
    case 49:
        return std::nullopt;
    case 51:
    case 117:
        return "\u232b"; // ⌫
    case 54:
    case 55:
        return "\u2318"; // ⌘
    case 56:
    case 60:
        return "\u21e7"; // ⇧
    case 57:
        return "\u21ea"; // ⇪
    case 58:
    case 61:
        return "\u2325"; // ⌥
    case 59:
    case 62:
        return "\u2303"; // ⌃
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
