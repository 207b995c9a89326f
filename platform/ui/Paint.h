// Drawing on a dialog's client area from OnPaint: text in a chosen font at pixel positions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Geometry.h"

class QPainter;
class QFont;

namespace ui {

struct Color {
    uint8_t r = 0, g = 0, b = 0;
};

// A font by face name and cell height in pixels (ascent + descent, as the original
// platform's positive heights); faces are mapped to installed families with the same
// metrics ("Times New Roman" draws with Liberation Serif).
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool CreateFont(int cellHeight, int weight, bool italic, const std::string& face);
    bool IsCreated() const;
    int CellHeight() const;  // measured cell height of the font as drawn
    const QFont* qfont() const;

private:
    std::unique_ptr<QFont> font_;
};

class Painter {
public:
    explicit Painter(QPainter& painter, const Rect& updateRect);
    void SelectFont(const Font& font);
    void SetTextColor(Color color);
    void SetBkColor(Color color);
    void SetBkMode(bool opaque);  // opaque (the default) fills each text's cell first
    // Draws text with its cell's top-left corner at (x, y).
    void TextOut(int x, int y, const std::string& text);
    void FillRect(const Rect& rect, Color color);
    int TextWidth(const std::string& text) const;
    const Rect& UpdateRect() const { return update_; }
    QPainter& qpainter() { return painter_; }

private:
    QPainter& painter_;
    Rect update_;
    Color text_{0, 0, 0};
    Color background_{255, 255, 255};
    bool opaque_ = true;
};

}  // namespace ui
