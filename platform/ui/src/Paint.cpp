/*
 * Draws text and rectangles on a QPainter with settings that persist between calls: the colours,
 * background mode and font set last apply to each later TextOut. Font turns a cell height into a
 * pixel size, and SelectFont hands the result to the painter, whose current font both TextOut and
 * TextWidth measure with.
 */
#include "Paint.h"

#include <QFontMetrics>
#include <QPainter>

#include "DialogUnits.h"
#include "Internal.h"

namespace ui {

Font::Font() = default;
Font::~Font() = default;

bool Font::CreateFont(int cellHeight, int weight, bool italic, const std::string& face) {
    if (cellHeight <= 0) return false;
    auto font = std::make_unique<QFont>(Q(SubstituteFontFamily(face)));
    font->setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    font->setItalic(italic);
    // A positive height is the cell (ascent + descent): the largest pixel size whose cell
    // fits in it.
    int chosen = 1;
    // Stops at the first size too tall. If 12 pixels give a cell of 14 and 13 give 16, a
    // cellHeight of 15 chooses 12; 1 remains when even that is too tall.
    for (int px = 1; px <= cellHeight * 2; ++px) {
        font->setPixelSize(px);
        if (QFontMetrics(*font).height() <= cellHeight)
            chosen = px;
        else
            break;
    }
    font->setPixelSize(chosen);
    // Replaced only here, so a rejected height leaves the earlier font in place.
    font_ = std::move(font);
    return true;
}

bool Font::IsCreated() const {
    return font_ != nullptr;
}
int Font::CellHeight() const {
    return font_ ? QFontMetrics(*font_).height() : 0;
}
const QFont* Font::qfont() const {
    return font_.get();
}

Painter::Painter(QPainter& painter, const Rect& updateRect)
    : painter_(painter), update_(updateRect) {}

void Painter::SelectFont(const Font& font) {
    if (font.qfont()) painter_.setFont(*font.qfont());
}

void Painter::SetTextColor(Color color) {
    text_ = color;
}
void Painter::SetBkColor(Color color) {
    background_ = color;
}
void Painter::SetBkMode(bool opaque) {
    opaque_ = opaque;
}

void Painter::TextOut(int x, int y, const std::string& text) {
    const QString q = Q(text);
    const QFontMetrics metrics(painter_.font());
    if (opaque_) {
        painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(q), metrics.height()),
                          QColor(background_.r, background_.g, background_.b));
    }
    painter_.setPen(QColor(text_.r, text_.g, text_.b));
    // drawText expects the baseline, but y is the cell's top: y 10 with ascent 12 draws at 22.
    painter_.drawText(QPoint(x, y + metrics.ascent()), q);
}

void Painter::FillRect(const Rect& rect, Color color) {
    painter_.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()),
                      QColor(color.r, color.g, color.b));
}

int Painter::TextWidth(const std::string& text) const {
    return QFontMetrics(painter_.font()).horizontalAdvance(Q(text));
}

}  // namespace ui
