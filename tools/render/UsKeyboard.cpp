#include "UsKeyboard.h"

#include "Core/VirtualKeyCode.h"

namespace UsKeyboard {

std::optional<std::uint16_t> keyCode(char character) {
    struct Key {
        char character;
        std::uint16_t code;
    };
    namespace vk = VirtualKeyCode;
    static constexpr Key keys[] = {
        {'a', vk::a},     {'s', vk::s},         {'d', vk::d},
        {'f', vk::f},     {'h', vk::h},         {'g', vk::g},
        {'z', vk::z},     {'x', vk::x},         {'c', vk::c},
        {'v', vk::v},     {'b', vk::b},         {'q', vk::q},
        {'w', vk::w},     {'e', vk::e},         {'r', vk::r},
        {'y', vk::y},     {'t', vk::t},         {'1', vk::one},
        {'2', vk::two},   {'3', vk::three},     {'4', vk::four},
        {'6', vk::six},   {'5', vk::five},      {'=', vk::equal},
        {'9', vk::nine},  {'7', vk::seven},     {'-', vk::minus},
        {'8', vk::eight}, {'0', vk::zero},      {']', vk::rightBracket},
        {'o', vk::o},     {'u', vk::u},         {'[', vk::leftBracket},
        {'i', vk::i},     {'p', vk::p},         {'\n', vk::returnKey},
        {'l', vk::l},     {'j', vk::j},         {'\'', vk::quote},
        {'k', vk::k},     {';', vk::semicolon}, {'\\', vk::backslash},
        {',', vk::comma}, {'/', vk::slash},     {'n', vk::n},
        {'m', vk::m},     {'.', vk::period},    {'\t', vk::tab},
        {' ', vk::space}, {'`', vk::grave},
    };
    if (character >= 'A' && character <= 'Z') {
        character = static_cast<char>(character - 'A' + 'a');
    }
    for (const auto& key : keys) {
        if (key.character == character) {
            return key.code;
        }
    }
    return std::nullopt;
}

} // namespace UsKeyboard
