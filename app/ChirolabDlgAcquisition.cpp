// The acquisition cycle: timer 1 drains the glove link and shows the values, timer 2 turns
// the counts of the last second into the figures of the connection line.
#include "AxisLabels.h"
#include "ChannelMap.h"
#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "NumberText.h"
#include "Resources.h"
#include "Tactilink.h"

void CChirolabDlg::OnTimer(unsigned id) {
    if (id == kAcquisitionTimer) {
        AcquisitionTick();
    } else if (id == kStatisticsTimer) {
        StatisticsTick();
    } else {
        UpdateData(false);
    }
}

// ReadTactilink on g_port, through the port layer that rides out an unplug.
void CChirolabDlg::ReadGlove() {
    const int32_t bytes = m_glovePort.Read(g_port, CGlovePort::Clock::now());
    if (bytes > 0) m_byteCount += uint32_t(bytes);
}

void CChirolabDlg::RefreshChannelTexts() {
    for (uint32_t channel = 0; channel < 24; ++channel) {
        const uint32_t value = AN_ext[ChannelToSlot(channel)];
        if (value == 0) continue;  // no fresh value: the box keeps what it showed
        m_channelText[channel] = FormatUnsigned(value);
        if (channel == 0) ++m_refreshCount;
    }
}

// The steps run in this order; each feature inserts its own at its place.
void CChirolabDlg::AcquisitionTick() {
    const auto tickTime = std::chrono::system_clock::now();
    ReadGlove();
    RefreshChannelTexts();
    // Range finding sees the tick count before this tick's increment.
    if (m_rangeFinding == 1) RangeFindingStep();
    ++m_tickCount;
    RecorderStep();
    m_chart.Invalidate();
    if (m_hand3D == 1) ComputeAngles();
    UpdateData(false);
    OutputStep(tickTime);
}

void CChirolabDlg::StatisticsTick() {
    // The figures about to be shown, for the outputs once the line shows them.
    const SecondRecord second{std::chrono::system_clock::now(), m_byteCount * 8u, m_tickCount,
                              m_refreshCount};
    m_fpsText = FpsText(m_tickCount);
    m_rateText = RateText(m_byteCount);
    m_refreshText = RefreshText(m_refreshCount);
    m_refreshCount = 0;
    m_tickCount = 0;
    m_byteCount = 0;
    UpdateData(false);
    OutputSecond(second);
}
