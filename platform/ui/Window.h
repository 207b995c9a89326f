// Handles on the controls of an open dialog, in the manner of the original platform's
// window classes. A handle is a small value: it stays safe to use after its dialog's
// window is gone (every call then does nothing and IsValid() is false).
#pragma once

#include <memory>
#include <string>

#include "Geometry.h"

class QWidget;

namespace ui {

class Dialog;
struct WidgetSlot;  // the framework's record of one live control

class Window {
public:
    Window();
    explicit Window(std::shared_ptr<WidgetSlot> slot);
    virtual ~Window();

    bool IsValid() const;
    int GetDlgCtrlID() const;
    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    // Rectangle in screen pixels, and in the client coordinates of its dialog.
    Rect GetWindowRect() const;
    Rect GetRectInParent() const;
    std::string GetAccessibleName() const;
    void SetFocus();
    void Invalidate(bool erase = true);

    // Binds this handle to another live control (the data exchange uses it).
    void Attach(const Window& other);
    void Detach();
    QWidget* widget() const;  // the Qt widget, for the framework and its tests

protected:
    std::shared_ptr<WidgetSlot> slot_;
};

class Button : public Window {
public:
    using Window::Window;
    void Click();
    bool IsDefault() const;
    // Check state of radio buttons and check boxes: 0 or 1.
    int GetCheck() const;
    void SetCheck(int state);
};

// Drop-down list, not editable and not sorted.
class ComboList : public Window {
public:
    using Window::Window;
    int AddString(const std::string& text);  // index of the new entry
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;  // -1 when nothing is selected
    void SetCurSel(int index);
    std::string GetItemText(int index) const;
};

// Horizontal slider with tick marks.
class Slider : public Window {
public:
    using Window::Window;
    // Creates a slider at pixels (client coordinates of parent); style takes kTicksTop and
    // kAutoTicks. Scrolling by the operator reaches the parent's horizontal-scroll handler.
    bool Create(Dialog& parent, const Rect& pixels, unsigned style, int id,
                const std::string& accessibleName = {});
    void SetTicFreq(int frequency);
    int GetTicFreq() const;
    void SetRangeMin(int minimum, bool redraw = false);
    void SetRangeMax(int maximum, bool redraw = false);
    void SetRange(int minimum, int maximum, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int position);
    int GetPos() const;
};

class ProgressBar : public Window {
public:
    using Window::Window;
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    void SetPos(int position);
    int GetPos() const;
};

// Read-only grid: row 0 is the fixed header row and column 0 the fixed first column;
// both stay in view when the rest scrolls.
class Grid : public Window {
public:
    using Window::Window;
    void SetRows(int rows);
    void SetCols(int cols);
    int GetRows() const;
    int GetCols() const;
    // Fields separated by '|': their trimmed texts title row 0, their lengths in
    // characters give the column widths.
    void SetFormatString(const std::string& format);
    void SetColumnWidthChars(int col, int chars);
    int GetColumnWidth(int col) const;  // pixels
    void SetCellText(int row, int col, const std::string& text);
    std::string GetCellText(int row, int col) const;
};

// Shows a BMP file at its own size.
class Picture : public Window {
public:
    using Window::Window;
    bool LoadBitmapFile(const std::string& path);
    int BitmapWidth() const;
    int BitmapHeight() const;
};

}  // namespace ui
