// Plain geometry shared by the dialog framework: pixel or dialog-unit rectangles.
#pragma once

namespace ui {

struct Point {
    int x = 0;
    int y = 0;
};

// Left, top, right, bottom, as the original platform's rectangles (right and bottom excluded).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

}  // namespace ui
