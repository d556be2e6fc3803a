#include "TypingVisualizer/KeyboardLayout.h"

#include "Core/VirtualKeyCode.h"

#include <algorithm>

namespace KeyboardLayout {

const std::vector<KeyboardRow>& rows() {
    using K = KeyboardKey;
    namespace vk = VirtualKeyCode;
    static const std::vector<KeyboardRow> table = {
        {"alpha-1",
         0,
         {K::key(vk::tab, 1.5), K::key(vk::q), K::key(vk::w), K::key(vk::e), K::key(vk::r),
          K::key(vk::t), K::key(vk::y), K::key(vk::u), K::key(vk::i), K::key(vk::o), K::key(vk::p),
          K::key(vk::leftBracket), K::key(vk::rightBracket), K::key(vk::deleteKey, 1.5)}},
        {"alpha-2",
         0,
         {K::key(vk::capsLock, 1.75), K::key(vk::a), K::key(vk::s), K::key(vk::d), K::key(vk::f),
          K::key(vk::g), K::key(vk::h), K::key(vk::j), K::key(vk::k), K::key(vk::l),
          K::key(vk::semicolon), K::key(vk::quote), K::key(vk::returnKey, 2.25)}},
        {"alpha-3",
         0,
         {K::key(vk::shift, 2.25), K::key(vk::z), K::key(vk::x), K::key(vk::c), K::key(vk::v),
          K::key(vk::b), K::key(vk::n), K::key(vk::m), K::key(vk::comma), K::key(vk::period),
          K::key(vk::slash), K::key(vk::rightShift, 2.75)}},
        {"modifiers",
         0,
         {K::key(vk::control, 1.1), K::key(vk::option, 1.1), K::key(vk::command, 1.1),
          K::key(vk::space, 9.6), K::key(vk::rightCommand, 1.1), K::key(vk::rightOption, 1.1)}},
    };
    return table;
}

double rowWidth(const KeyboardRow& row) {
    double units = 0.0;
    for (const auto& key : row.keys) {
        units += key.widthUnits * keyUnitWidth;
    }
    const double gaps =
        row.keys.empty() ? 0.0 : static_cast<double>(row.keys.size() - 1) * keySpacing;
    return row.indentUnits * indentUnitWidth + units + gaps;
}

LayoutSize contentSize(const std::vector<KeyboardRow>& rows) {
    double width = 0.0;
    for (const auto& row : rows) {
        width = std::max(width, rowWidth(row));
    }
    const auto count = static_cast<double>(rows.size());
    const double height = count * rowHeight + std::max(count - 1.0, 0.0) * rowSpacing;
    return {width, height};
}

LayoutSize contentSize() {
    return contentSize(rows());
}

} // namespace KeyboardLayout
