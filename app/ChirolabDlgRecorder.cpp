// The sample recorder of the main window: "Go", the record-length slider, the channel
// list, the recorder's step in the acquisition tick and "Enregistrer &Log".
#include "ChannelMap.h"
#include "ChirolabDlg.h"
#include "Message.h"
#include "NumberText.h"
#include "Recorder.h"
#include "Tactilink.h"

namespace {

// Where the horizontal axis labels are drawn, below the chart.
constexpr ui::Rect kAxisLabelStrip{140, 375, 480, 390};

constexpr const char* kDefaultExtension = "csv";
constexpr const char* kInitialName = "*.csv";
constexpr const char* kFileTypeLabel = "CSV Excel format";
constexpr const char* kFileTypePattern = "*.csv";

}  // namespace

void CChirolabDlg::OnGo() {
    StartRecording(m_recording, m_sampleCount);
}

void CChirolabDlg::RecorderStep() {
    ::RecorderStep(m_recording, m_sampleCount, m_samples, RecordedValue(AN_ext, m_selectedSlot),
                   m_slider.GetPos());
}

void CChirolabDlg::OnHScroll(int /*id*/) {
    m_recordLengthText = FormatUnsigned(static_cast<int32_t>(m_slider.GetPos()));
    StopOnSliderMove(m_recording);
    UpdateData(false);
    InvalidateRect(kAxisLabelStrip, true);
}

void CChirolabDlg::OnSelchangeChannel() {
    UpdateData(true);
    m_selectedSlot = static_cast<int8_t>(ChannelToSlot(static_cast<uint32_t>(m_channelIndex)));
    UpdateData(false);
}

void CChirolabDlg::OnSaveLog() {
    ui::FileDialog dialog(false, kDefaultExtension, kInitialName, kFileTypeLabel, kFileTypePattern,
                          ui::kHideReadOnly | ui::kOverwritePrompt, this);
    if (dialog.DoModal() != ui::IDOK) return;
    const std::string failure = SaveLog(dialog.GetPathName(), m_samples, m_sampleCount);
    if (!failure.empty()) platform::ShowMessage(failure);
}
