// The dialog framework of the program, over Qt 6 Widgets. Include this one header.
//
// A dialog is a table of controls in dialog units plus a class derived from ui::Dialog:
//
//   enum { IDC_NAME = 1001, IDC_COUNT = 1002, IDC_MORE = 1003 };
//   ui::DialogTemplate NameTemplate() {
//       ui::DialogTemplate t;
//       t.id = 140; t.caption = "Nom"; t.cx = 160; t.cy = 60;   // "MS Sans Serif" 8
//       t.controls = {
//           ui::tpl::Label("Nom :", 7, 9, 30, 8),
//           ui::tpl::Edit(IDC_NAME, 40, 7, 80, 12),              // accessible name "Nom"
//           ui::tpl::RadioButton(IDC_MORE, "Plus", 40, 24, 40, 10, true),
//           ui::tpl::DefPushButton(ui::IDOK, "OK", 20, 40, 50, 14),
//           ui::tpl::PushButton(ui::IDCANCEL, "&Annuler", 90, 40, 50, 14),
//       };
//       return t;
//   }
//   class CNameDlg : public ui::Dialog {
//   public:
//       explicit CNameDlg(ui::Dialog* parent = nullptr) : Dialog(NameTemplate(), parent) {
//           MapCommand(IDC_MORE, &CNameDlg::OnMore);   // the command map: id -> handler
//       }
//       std::string m_name;   // members exchanged with the controls
//       int m_choice = -1;
//   protected:
//       void DoDataExchange(ui::DataExchange& dx) override {
//           dx.Text(IDC_NAME, m_name);        // also elements of arrays
//           dx.Radio(IDC_MORE, m_choice);     // index in the group, -1 for none
//       }
//       bool OnInitDialog() override { Dialog::OnInitDialog(); /* ... */ return true; }
//       void OnMore() { UpdateData(true); ... UpdateData(false); }
//   };
//   CNameDlg dlg(this); dlg.m_name = "x";
//   if (dlg.DoModal() == ui::IDOK) { use dlg.m_name; }
//
// DoModal runs a nested loop: the main window's timers (SetTimer / OnTimer) keep firing.
// Late ticks are merged, never queued. SendCommand(id), SendSysCommand(id) and SendTimer(id)
// dispatch as a menu item, the system menu or a running timer would (tests use them).
// Edit texts exchanged from a timer handler reach the screen at the next frame (16 ms);
// the program reads them back at once, and everywhere else they show at once.
// OK runs UpdateData(true) then EndDialog(IDOK); Cancel, Escape and the close box end with
// IDCANCEL; Enter presses the focused push button or else the default button (or OK).
// dx.Check(id, int&), dx.ListIndex(id, int&) and dx.Control(id, handle) bind check boxes,
// list selections and control handles (ui::ProgressBar, ui::Slider, ui::Grid, ui::Button).
// MapSelChange(id, fn) and MapHScroll(fn(id)) take list and slider notifications.
// OnPaint(ui::Painter&) draws on the client area (TextOut with a ui::Font); Invalidate and
// InvalidateRect repaint. ui::GlChildWindow hosts an OpenGL ui::GlRenderer at a pixel
// rectangle; ui::FileDialog and ui::MessageBox are the common dialogs. Every control gets
// an accessible name; tests reach a control with GetDlgItem(id).widget() (object name
// "ctl_<id>") and menu actions by the object name "cmd_<id>".
#pragma once

#include "Application.h"
#include "CommandLine.h"
#include "Dialog.h"
#include "DialogUnits.h"
#include "FileDialog.h"
#include "Geometry.h"
#include "GlChildWindow.h"
#include "MessageBox.h"
#include "Paint.h"
#include "Template.h"
#include "Toolkit.h"
#include "Window.h"
