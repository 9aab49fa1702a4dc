/*
 * Plain integer points, sizes and half-open rectangles, compared field by field.
 */
#pragma once

namespace platform {

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Covers the pixels Left <= x < Right, Top <= y < Bottom.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    // No + 1, because Right is excluded: Left 2 and Right 5 cover pixels 2, 3 and 4, so the width
    // is 3.
    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    // Inverted edges count as empty too; width() or height() is then negative.
    bool isEmpty() const { return Right <= Left || Bottom <= Top; }
    bool contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace platform
