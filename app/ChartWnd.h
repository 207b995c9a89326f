// The strip chart inside the main window: an OpenGL child window that draws, at each
// paint, the recorder's samples with the scales of the main window. The context is made
// once for the window's life; the drawing itself is the chart library's.
#pragma once

#include "ChartRenderer.h"
#include "Ui.h"

class CChirolabDlg;

class CChartWnd : public ui::GlRenderer {
public:
    // Creates the child window at pixels of parent. A window for which no OpenGL context
    // can be made is reported once, and the window stays (it then shows nothing).
    bool Create(CChirolabDlg& parent, const ui::Rect& pixels, int id);
    void Invalidate();  // repaint at the next turn of the event loop
    ui::GlChildWindow& Window() { return m_window; }
    // The chart draws its own way; the old way is kept for measuring against it.
    void SetTraceDrawing(TraceDrawing drawing) { m_renderer.SetDrawing(drawing); }

    void PaintGl(int width, int height) override;
    void ReleaseGl() override { m_renderer.ReleaseGl(); }
    bool WouldRepaintTheSame(int width, int height) override;
    bool PaintGlOver(int width, int height, ui::GlPixels& changed) override;

private:
    // What the chart shows, read from the main window into source; none without it.
    const ChartSource* Source(ChartSource& source) const;

    CChirolabDlg* m_parent = nullptr;
    ChartRenderer m_renderer;
    ui::GlChildWindow m_window;
};
