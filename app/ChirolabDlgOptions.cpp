// "&Options": the display options of the chart, set in dialog 130.
#include "ChirolabDlg.h"
#include "DisplayOptionsDlg.h"
#include "NumberText.h"

void CChirolabDlg::OnOptions() {
    CDisplayOptionsDlg dialog(this);
    dialog.m_fromText = FormatUnsigned(m_rangeFrom);
    dialog.m_toText = FormatUnsigned(m_rangeTo);
    dialog.m_amplitudeText = FormatUnsigned(m_amplitude);
    dialog.m_scrollCheck = m_scroll;
    if (m_modeRaw == 1) dialog.m_modeIndex = 0;
    if (m_modeSpread == 1) dialog.m_modeIndex = 1;
    if (m_modeCalibrated == 1) dialog.m_modeIndex = 2;
    if (dialog.DoModal() != ui::IDOK) return;

    m_rangeFrom = ParseDecimal(dialog.m_fromText);
    m_rangeTo = ParseDecimal(dialog.m_toText);
    // A tenth of the range in 32-bit arithmetic: any two numbers typed give a spacing.
    const int32_t span =
        static_cast<int32_t>(static_cast<uint32_t>(m_rangeTo) - static_cast<uint32_t>(m_rangeFrom));
    m_slider.SetTicFreq(span / 10);
    m_slider.SetRangeMin(m_rangeFrom, true);
    m_slider.SetRangeMax(m_rangeTo, true);
    m_amplitude = ParseDecimal(dialog.m_amplitudeText);
    switch (dialog.m_modeIndex) {
        case 0:
            m_modeRaw = 1, m_modeSpread = 0, m_modeCalibrated = 0;
            break;
        case 1:
            m_modeRaw = 0, m_modeSpread = 1, m_modeCalibrated = 0;
            break;
        case 2:
            m_modeRaw = 0, m_modeSpread = 0, m_modeCalibrated = 1;
            break;
        default:
            break;  // no button selected: the flags stay
    }
    m_scroll = dialog.m_scrollCheck != 0 ? 1 : 0;
    Invalidate(true);
}
