// TRect<T> {left, right, top, bottom} and TRange<T> {min, max}: small value
// templates used for glyph rectangles, id blocks and random ranges.
#pragma once

template <class T>
class TRect {
public:
    T left{}, right{}, top{}, bottom{};

    constexpr TRect() = default;
    constexpr TRect(T l, T r, T t, T b) : left(l), right(r), top(t), bottom(b) {}

    constexpr T Width() const { return right - left; }
    constexpr T Height() const { return bottom - top; }

    constexpr bool operator==(const TRect& o) const {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
    constexpr bool operator!=(const TRect& o) const { return !(*this == o); }
};

template <class T>
class TRange {
public:
    T min{}, max{};

    constexpr TRange() = default;
    constexpr TRange(T lo, T hi) : min(lo), max(hi) {}

    // Both ends included.
    constexpr bool Within(const T& v) const { return min <= v && v <= max; }

    constexpr bool operator==(const TRange& o) const { return min == o.min && max == o.max; }
    constexpr bool operator!=(const TRange& o) const { return !(*this == o); }
};
