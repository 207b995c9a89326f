// The outputs' share of the ticks: the values of the tick go to every output once the
// tick's own steps are done, so that an output never changes what the window shows or
// what the viewer gets.
#include "ChirolabDlg.h"
#include "Tactilink.h"

void CChirolabDlg::AddOutput(TickOutput& output) {
    m_outputs.push_back(&output);
}

void CChirolabDlg::OutputStep(std::chrono::system_clock::time_point tickTime) {
    // Without outputs nobody reads the state: the tick does none of this work.
    if (m_outputs.empty()) return;
    m_outputState.Update(AN_ext, m_calibration, m_pivotEnabled);
    const TickRecord record = m_outputState.Record(tickTime);
    for (TickOutput* output : m_outputs) output->Tick(record);
}

void CChirolabDlg::OutputSecond(const SecondRecord& second) {
    for (TickOutput* output : m_outputs) output->Second(second);
}
