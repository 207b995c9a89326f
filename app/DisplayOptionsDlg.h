// "Config Visualistaion" (template 130): the slider's range, the amplitude, the display
// mode and the scrolling option, exchanged as texts and indices.
#pragma once

#include <cstdint>
#include <string>

#include "Ui.h"

inline constexpr int IDD_DISPLAY_OPTIONS = 130;
inline constexpr int IDC_MODE_RAW = 1005;  // opens the radio group 1005..1007
inline constexpr int IDC_MODE_SPREAD = 1006;
inline constexpr int IDC_MODE_CALIBRATED = 1007;
inline constexpr int IDC_SCROLL = 1008;
inline constexpr int IDC_RANGE_FROM = 1041;
inline constexpr int IDC_RANGE_TO = 1042;
inline constexpr int IDC_AMPLITUDE = 1043;

ui::DialogTemplate DisplayOptionsTemplate();

class CDisplayOptionsDlg : public ui::Dialog {
public:
    explicit CDisplayOptionsDlg(ui::Dialog* parent = nullptr);

    std::string m_fromText;
    std::string m_toText;
    std::string m_amplitudeText;
    int32_t m_scrollCheck = 0;
    int32_t m_modeIndex = -1;  // 0 raw, 1 spread, 2 calibrated, -1 none

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
};
