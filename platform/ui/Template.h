// Dialog and menu templates: tables of numbered controls in dialog units and of menu items.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ui {

// Result codes and command ids of the two standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// System commands (the low four bits are free for the platform).
inline constexpr unsigned SC_CLOSE = 0xF060;

enum class ControlKind {
    PushButton,
    DefPushButton,  // the default button: Enter presses it
    Label,
    GroupBox,
    Edit,
    RadioButton,
    CheckBox,
    DropDownList,  // not editable, not sorted; the template's items are added in order
    BlackFrame,
    Slider,
    ProgressBar,
    Grid,
    Picture,  // text = data file name of a BMP shown at its own size
};

// Style flags of a control.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kGroup = 1u << 0,        // first control of a group (radio groups run to the next one)
    kAutoHScroll = 1u << 1,  // edit boxes scroll their text horizontally
    kBorder = 1u << 2,       // bordered control (progress bar, edit)
    kSmooth = 1u << 3,       // progress bar drawn as one continuous bar
    kTicksTop = 1u << 4,     // slider tick marks along its top edge
    kAutoTicks = 1u << 5,    // slider draws a tick every tick spacing
    kDisabled = 1u << 6,
    kCenter = 1u << 7,  // label text centred
    kRight = 1u << 8,   // label text right-aligned
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Label;
    int id = -1;  // -1 for unnumbered labels and frames
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned style = kStyleNone;
    // Name announced to assistive technologies; empty: the text, or for an edit box,
    // a list, a slider or a bar the text of the label that precedes it in the table.
    std::string accessibleName;
    std::vector<std::string> items;  // drop-down list entries
};

// A menu entry: a popup when it has children, a separator when both text and id are empty.
struct MenuItemTemplate {
    std::string text;  // "&" marks the mnemonic
    int id = 0;
    std::vector<MenuItemTemplate> children;
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItemTemplate> popups;
};

inline MenuItemTemplate MenuSeparator() {
    return MenuItemTemplate{};
}

enum DialogStyle : unsigned {
    kDialogNone = 0,
    kSysMenu = 1u << 0,     // close box and the system menu (Alt+Space)
    kModalFrame = 1u << 1,  // fixed size
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; the position is relative to the owner
    std::string fontName = "MS Sans Serif";
    int fontPoints = 8;
    unsigned style = kSysMenu | kModalFrame;
    std::vector<ControlTemplate> controls;
    const MenuTemplate* menu = nullptr;
};

// Short builders for template tables: positions and sizes in dialog units.
namespace tpl {
inline ControlTemplate Label(std::string text, int x, int y, int cx, int cy, int id = -1,
                             unsigned style = kStyleNone, std::string name = {}) {
    return {ControlKind::Label, id, std::move(text), x, y, cx, cy, style, std::move(name), {}};
}
inline ControlTemplate GroupBox(std::string text, int x, int y, int cx, int cy) {
    return {ControlKind::GroupBox, -1, std::move(text), x, y, cx, cy, kStyleNone, {}, {}};
}
inline ControlTemplate Edit(int id, int x, int y, int cx, int cy, std::string name = {},
                            unsigned style = kAutoHScroll | kBorder) {
    return {ControlKind::Edit, id, {}, x, y, cx, cy, style, std::move(name), {}};
}
inline ControlTemplate PushButton(int id, std::string text, int x, int y, int cx, int cy) {
    return {ControlKind::PushButton, id, std::move(text), x, y, cx, cy, kStyleNone, {}, {}};
}
inline ControlTemplate DefPushButton(int id, std::string text, int x, int y, int cx, int cy) {
    return {ControlKind::DefPushButton, id, std::move(text), x, y, cx, cy, kStyleNone, {}, {}};
}
inline ControlTemplate RadioButton(int id, std::string text, int x, int y, int cx, int cy,
                                   bool firstOfGroup, std::string name = {}) {
    return {ControlKind::RadioButton,
            id,
            std::move(text),
            x,
            y,
            cx,
            cy,
            firstOfGroup ? kGroup : kStyleNone,
            std::move(name),
            {}};
}
inline ControlTemplate CheckBox(int id, std::string text, int x, int y, int cx, int cy,
                                std::string name = {}) {
    return {ControlKind::CheckBox, id, std::move(text), x, y, cx, cy, kStyleNone,
            std::move(name),       {}};
}
inline ControlTemplate DropDownList(int id, int x, int y, int cx, int cy,
                                    std::vector<std::string> items, std::string name = {}) {
    return {ControlKind::DropDownList, id, {}, x, y, cx, cy, kStyleNone, std::move(name),
            std::move(items)};
}
inline ControlTemplate BlackFrame(int id, int x, int y, int cx, int cy) {
    return {ControlKind::BlackFrame, id, {}, x, y, cx, cy, kStyleNone, {}, {}};
}
inline ControlTemplate Slider(int id, int x, int y, int cx, int cy, std::string name = {},
                              unsigned style = kTicksTop | kAutoTicks) {
    return {ControlKind::Slider, id, {}, x, y, cx, cy, style, std::move(name), {}};
}
inline ControlTemplate ProgressBar(int id, int x, int y, int cx, int cy, std::string name = {},
                                   unsigned style = kBorder | kSmooth) {
    return {ControlKind::ProgressBar, id, {}, x, y, cx, cy, style, std::move(name), {}};
}
// rowsCols: {rows, cols}; format: the header fields separated by '|'.
inline ControlTemplate Grid(int id, int x, int y, int cx, int cy, int rows, int cols,
                            std::string format, std::string name = {}) {
    return {ControlKind::Grid,
            id,
            std::move(format),
            x,
            y,
            cx,
            cy,
            kStyleNone,
            std::move(name),
            {std::to_string(rows), std::to_string(cols)}};
}
// bitmapFile: a data file name, looked up like every data file of the program.
inline ControlTemplate Picture(std::string bitmapFile, int x, int y, int cx, int cy, int id = -1,
                               std::string name = {}) {
    return {ControlKind::Picture, id, std::move(bitmapFile), x, y, cx, cy, kStyleNone,
            std::move(name),      {}};
}
}  // namespace tpl

}  // namespace ui
