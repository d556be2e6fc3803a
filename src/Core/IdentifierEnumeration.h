#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// Marks the enumerations built on IdentifierEnumeration, for their std::hash.
struct IdentifierEnumerationTag {};

// What every enumeration with string identifiers shares: its cases in order, the look-up by
// identifier, and hashing. The identifiers are stored in the settings and name folders, so each
// is written once, next to its case.
//
// `Cases` declares `enum Value : <unsigned type> { ... }` and
// `static constexpr std::array<std::string_view, N> identifiers`, one per case, in order:
//
//     struct ThingCases {
//         enum Value : std::uint8_t { first, second };
//         static constexpr std::array<std::string_view, 2> identifiers = {"first", "second"};
//     };
//     class Thing : public IdentifierEnumeration<Thing, ThingCases> {
//     public:
//         using IdentifierEnumeration::IdentifierEnumeration;
//     };
template <typename Derived, typename Cases>
class IdentifierEnumeration : public Cases, public IdentifierEnumerationTag {
public:
    using Value = typename Cases::Value;
    static constexpr std::size_t count = Cases::identifiers.size();

    constexpr IdentifierEnumeration(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exact, case-sensitive match of an identifier; anything else gives nothing.
    static constexpr std::optional<Derived> fromRawValue(std::string_view identifier) {
        for (std::size_t i = 0; i < count; ++i) {
            if (Cases::identifiers[i] == identifier) {
                return Derived(static_cast<Value>(i));
            }
        }
        return std::nullopt;
    }

    // Every case, in declaration order.
    static const std::array<Derived, count>& allCases() {
        static constexpr std::array<Derived, count> cases = [] {
            return [&]<std::size_t... i>(std::index_sequence<i...>) {
                return std::array<Derived, count>{Derived(static_cast<Value>(i))...};
            }
            (std::make_index_sequence<count>());
        }();
        return cases;
    }

    constexpr std::string_view rawValue() const { return Cases::identifiers[value_]; }
    constexpr std::string_view id() const { return rawValue(); }
    // Position in allCases().
    constexpr std::size_t index() const { return value_; }

protected:
    Value value_;
};

template <typename T>
requires std::derived_from<T, IdentifierEnumerationTag>
struct std::hash<T> {
    std::size_t operator()(T value) const noexcept {
        return std::hash<std::size_t>{}(value.index());
    }
};
