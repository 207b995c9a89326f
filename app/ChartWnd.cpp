#include "ChartWnd.h"

#include "ChirolabDlg.h"
#include "Message.h"

bool CChartWnd::Create(CChirolabDlg& parent, const ui::Rect& pixels, int id) {
    m_parent = &parent;
    if (!m_window.Create(parent, pixels, this, id)) return false;
    // The pixel format of the original platform is the context's format here: no
    // context for this window means no usable pixel format.
    if (!m_window.HasContext()) platform::ShowMessage("ChoosePixelFormat Failed");
    return true;
}

void CChartWnd::Invalidate() {
    m_window.Invalidate();
}

const ChartSource* CChartWnd::Source(ChartSource& source) const {
    // Without the main window, the grid alone.
    if (!m_parent) return nullptr;
    source.sliderPosition = m_parent->m_slider.GetPos();
    source.amplitude = m_parent->m_amplitude;
    source.sampleCount = m_parent->m_sampleCount;
    source.samples = m_parent->m_samples;
    return &source;
}

void CChartWnd::PaintGl(int width, int height) {
    ChartSource source;
    m_renderer.Paint(width, height, Source(source));
}

bool CChartWnd::WouldRepaintTheSame(int width, int height) {
    ChartSource source;
    return m_renderer.WouldRepaintTheSame(width, height, Source(source));
}

bool CChartWnd::PaintGlOver(int width, int height, ui::GlPixels& changed) {
    ChartSource source;
    PixelBox box;
    const bool drawn = m_renderer.PaintOver(width, height, Source(source), box);
    changed = {box.x, box.y, box.width, box.height};
    return drawn;
}
