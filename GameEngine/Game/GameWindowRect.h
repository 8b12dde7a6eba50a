// Pixel points and rectangles of the game window and the render device, and
// the registered rectangle record "Rect" (left, right, top, bottom).
#pragma once

#include "ObjectModel/MetaClassDescription_Typed.h"

struct CPoint {
    int x = 0;
    int y = 0;

    CPoint() = default;
    CPoint(int px, int py) : x(px), y(py) {}
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const CRect&) const = default;
};

// The stored form of a rectangle; written without a block.
struct Rect {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
