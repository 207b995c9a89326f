// Modal dialogs from templates, with data exchange, command maps, timers and painting.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogUnits.h"
#include "Geometry.h"
#include "Paint.h"
#include "Template.h"
#include "Window.h"

class QWidget;

namespace ui {

class Dialog;

// Passed to DoDataExchange: copies members into controls (IsSaving() false) or controls
// into members (true). Each call names a control by id.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool IsSaving() const { return saving_; }
    Dialog& dialog() { return dialog_; }

    // Text of an edit box, label, button or group box.
    void Text(int id, std::string& value);
    // Index of the checked button of the radio group starting at firstId; -1 for none.
    void Radio(int firstId, int& index);
    // Check box state, 0 or 1.
    void Check(int id, int& value);
    // Selected index of a drop-down list; -1 for none.
    void ListIndex(int id, int& index);
    // Binds a control handle (button, slider, progress bar, grid...) to control id.
    void Control(int id, Window& control);

private:
    Dialog& dialog_;
    bool saving_;
};

class Dialog {
public:
    // parent: the owner; null means the application's main window when one is open.
    explicit Dialog(DialogTemplate tpl, Dialog* parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Creates the window and its controls, runs OnInitDialog, shows the window and runs a
    // nested event loop (timers of every open window keep firing in it) until EndDialog;
    // then the window is destroyed. Returns the EndDialog result, or -1 when the dialog is
    // already open.
    int DoModal();
    // Ends the modal loop once the current handler has returned.
    void EndDialog(int result);
    bool IsOpen() const;
    bool EndRequested() const;  // EndDialog was called during the current run

    // FALSE: members to controls; TRUE: controls to members.
    bool UpdateData(bool saveAndValidate = true);

    Window GetDlgItem(int id) const;
    // Dispatches a command as a menu item or a button would.
    void SendCommand(int id);
    // Dispatches a system command (system menu entries, SC_CLOSE).
    void SendSysCommand(unsigned id);
    // Dispatches one tick of timer id to OnTimer as a running timer does.
    void SendTimer(unsigned id);

    // Timers: one per id, restarted by a second SetTimer; late ticks are merged, never queued.
    bool SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);
    bool HasTimer(unsigned id) const;

    void Invalidate(bool erase = true);
    void InvalidateRect(const Rect& rect, bool erase = true);
    Rect GetClientRect() const;
    Rect ScreenToClient(const Rect& screen) const;
    Rect MapDialogRect(const Rect& units) const;
    DialogBaseUnits BaseUnits() const;

    // System menu, shown with Alt+Space: starts with "&Fermer" (SC_CLOSE).
    void AppendSystemMenuSeparator();
    void AppendSystemMenuItem(unsigned id, const std::string& text);
    const std::vector<MenuItemTemplate>& SystemMenuItems() const;

    bool SetIcon(const std::string& imagePath);
    std::string GetCaption() const;
    const DialogTemplate& Template() const;
    Dialog* Parent() const;
    QWidget* widget() const;        // top-level window, for the framework and tests
    QWidget* clientWidget() const;  // client area (below the menu bar)

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    virtual void DoDataExchange(DataExchange& dx);
    virtual void OnTimer(unsigned id);
    virtual void OnPaint(Painter& painter);
    virtual void OnSysCommand(unsigned id);  // default: SC_CLOSE cancels

    // Command map: menu items and buttons.
    void MapCommand(int id, std::function<void()> handler);
    template <class D>
    void MapCommand(int id, void (D::*handler)()) {
        D* self = static_cast<D*>(this);
        MapCommand(id, [self, handler] { (self->*handler)(); });
    }
    // Selection change of a drop-down list (made by the operator).
    void MapSelChange(int id, std::function<void()> handler);
    template <class D>
    void MapSelChange(int id, void (D::*handler)()) {
        D* self = static_cast<D*>(this);
        MapSelChange(id, [self, handler] { (self->*handler)(); });
    }
    // Horizontal scroll of a slider moved by the operator; the handler gets its id.
    void MapHScroll(std::function<void(int)> handler);

private:
    friend class DataExchange;
    friend class Slider;
    friend class GlChildWindow;
    friend struct DialogWindowAccess;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace ui
