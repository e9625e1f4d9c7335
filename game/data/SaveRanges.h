// The ranges of what a saved game holds, checked by each saved class where it reads its row: a value the
// game could never have written makes the save damaged (thrown, as the other damage of a save is), and a
// clock, which only ever runs on, is brought back into the span the game reads it over.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "data/CLevelInfo.h"

namespace tilvan::save
{

// Far past any place the game draws at, and small enough that whole pixels made of a coordinate, and
// sums of a few of them, stay within an int.
constexpr float kMaxCoordinate = 100000.0f;
constexpr int kMaxPixel = 100000;
// Longer than any count-down, delay or pause the game runs (a day, in milliseconds).
constexpr float kMaxMilliseconds = 86400000.0f;

[[noreturn]] inline void ThrowOutOfRange(const char* what, const std::string& value)
{
    throw std::runtime_error(std::string("the saved ") + what + " is out of range (" + value + ")");
}

// Inclusive bounds; NaN is outside every range.
inline void RequireRange(int value, int low, int high, const char* what)
{
    if (value < low || value > high)
        ThrowOutOfRange(what, std::to_string(value));
}
inline void RequireRange(float value, float low, float high, const char* what)
{
    if (!(value >= low && value <= high))
        ThrowOutOfRange(what, std::to_string(value));
}
// A place on or around the screen (any type with float x and y).
template <typename V> void RequirePlace(const V& p, const char* what)
{
    RequireRange(p.x, -kMaxCoordinate, kMaxCoordinate, what);
    RequireRange(p.y, -kMaxCoordinate, kMaxCoordinate, what);
}
// A width and height of a picture or a box (any type with float x and y).
template <typename V> void RequireSize(const V& s, const char* what)
{
    RequireRange(s.x, 0.0f, kMaxCoordinate, what);
    RequireRange(s.y, 0.0f, kMaxCoordinate, what);
}

// Past a billion no clock, place, speed or share of the game goes, and a whole number of one is still
// an int; "nan" and "inf" read as numbers too, and would turn into undefined whole pixels.
inline void RequireNumber(float value, const char* what)
{
    if (!(std::fabs(value) <= 1e9f))
        ThrowOutOfRange(what, std::to_string(value));
}
template <typename T, typename = void> struct HasFloatXY : std::false_type {
};
template <typename T>
struct HasFloatXY<T, std::enable_if_t<std::is_same_v<decltype(T::x), float> && std::is_same_v<decltype(T::y), float>>>
    : std::true_type {
};
// Each float, or point of two floats, of a row read.
template <typename... Values> void RequireNumbers(const char* what, const Values&... values)
{
    auto one = [what](const auto& value) {
        using V = std::decay_t<decltype(value)>;
        if constexpr (HasFloatXY<V>::value) {
            RequireNumber(value.x, what);
            RequireNumber(value.y, what);
        } else {
            RequireNumber(value, what);
        }
    };
    (one(values), ...);
}

// Pearl levels are level indices of the campaign (any index before its levels are known).
inline void RequireCampaignLevels(const std::vector<int>& levels)
{
    const int count = GetLevelCount();
    for (int level : levels)
        if (level < 0 || (count > 0 && level >= count))
            ThrowOutOfRange("pearl level", std::to_string(level));
}

// A clock read modulo its period, brought into [0, period): what it shows stays the same.
inline float WrapClock(float ms, float period)
{
    if (!std::isfinite(ms) || !(period > 0))
        return 0;
    const float wrapped = std::fmod(ms, period);
    return wrapped < 0 ? wrapped + period : wrapped;
}

// A count-down or a clock that only runs forward, brought into [0, kMaxMilliseconds].
inline float ClampClock(float ms)
{
    if (!(ms > 0))
        return 0;
    return ms > kMaxMilliseconds ? kMaxMilliseconds : ms;
}

} // namespace tilvan::save
