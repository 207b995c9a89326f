// The main window: live channel values, the recorder row, the chart and the commands.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CalibrationGridDlg.h"
#include "ChartWnd.h"
#include "GlovePort.h"
#include "JointCalibration.h"
#include "RangeFindingDlg.h"
#include "Recorder.h"
#include "TickOutput.h"
#include "TickState.h"
#include "Ui.h"

// The open serial port of the glove link; null until a connection succeeds.
extern void* g_port;

class CChirolabDlg : public ui::Dialog {
public:
    explicit CChirolabDlg(ui::Dialog* parent = nullptr);
    ~CChirolabDlg() override;

    // Members, in the window's declaration order (flags hold 0 or 1 and are tested against 1).
    ui::Button m_goButton;
    std::string m_channelText[24];  // element n-1 shows in edit box 1003+n
    std::string m_recordLengthText;
    int32_t m_channelIndex = -1;
    std::string m_rateText;
    std::string m_fpsText;
    std::string m_refreshText;
    int32_t m_rangeFrom = 10000;
    int32_t m_rangeTo = 50000;
    ui::Slider m_slider;
    int32_t m_amplitude = 1023;
    ui::Font m_font;
    uint8_t m_recording = 0;
    int32_t m_sampleCount = 0;
    uint8_t m_connected = 0;
    uint8_t m_rangeFinding = 0;
    uint8_t m_hand3D = 0;
    uint8_t m_pivotEnabled = 0;
    SampleBuffer m_samples = {};  // sample k at index k - 1; part of the window
    int8_t m_selectedSlot = 2;
    CChartWnd m_chart;
    uint8_t m_modeRaw = 1;
    uint8_t m_modeSpread = 0;
    uint8_t m_modeCalibrated = 0;
    uint8_t m_scroll = 0;
    uint32_t m_byteCount = 0;
    int32_t m_tickCount = 0;
    uint32_t m_refreshCount = 0;
    CCalibrationGridDlg m_gridDlg;
    JointCalibration m_calibration[kJointCount];
    CRangeFindingDlg m_rangeDlg;
    int32_t m_rangeStep = 0;  // set to 0 by each range finding before use
    float m_angles[kJointCount] = {};  // joint angles handed to SetAxe, degrees
    std::string m_hIcon;  // image of the window's icon (empty when the data file is missing)

    // The hold on the glove's port: releases a device that is gone, opens it again once back.
    CGlovePort m_glovePort;

    // Commands (ChirolabDlg.cpp, ChirolabDlgConnect.cpp).
    void OnQuit();
    void OnAbout();
    void OnConnect();
    // Calibration commands (ChirolabDlgCalibration.cpp).
    void OnCalibrate();
    void OnConfig();
    // Calibration file commands (ChirolabDlgCalibrationFile.cpp).
    void OnOpenCalibration();
    void OnSaveCalibration();
    // The 3D view (ChirolabDlg3D.cpp).
    void OnMain3D();
    // Joint angles from this tick's samples, handed to the viewer.
    void ComputeAngles();
    // Recorder (ChirolabDlgRecorder.cpp) and display options (ChirolabDlgOptions.cpp).
    void OnGo();
    void OnHScroll(int id);
    void OnSelchangeChannel();
    void OnSaveLog();
    void OnOptions();

    // The two timer ticks (ChirolabDlgAcquisition.cpp).
    void AcquisitionTick();
    void StatisticsTick();

    // Outputs fed at the end of every acquisition tick and right after every statistics
    // tick (ChirolabDlgOutputs.cpp). Added before the first tick, since what they are sent
    // is only kept up while there are outputs; the output must outlive the window.
    void AddOutput(TickOutput& output);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnTimer(unsigned id) override;
    void OnPaint(ui::Painter& painter) override;
    void OnSysCommand(unsigned id) override;

private:
    void BuildCommandMap();
    // Steps of the acquisition tick, in their order.
    void ReadGlove();
    void RefreshChannelTexts();
    void RangeFindingStep();
    void RecorderStep();
    void OutputStep(std::chrono::system_clock::time_point tickTime);
    void OutputSecond(const SecondRecord& second);

    // What the outputs send, kept apart from the members the Parts name.
    TickState m_outputState;
    std::vector<TickOutput*> m_outputs;
};

// True once "&Main 3D" has started the viewer's thread.
bool ViewerStarted();
// Ends the process at once with status 0, stdio flushed, no static destructors: the way
// out while the viewer's thread runs.
[[noreturn]] void EndProcessWithViewer();

// Appends the separator and the About entry to a window's system menu, unless the text of
// the entry is empty.
void AddAboutToSystemMenu(ui::Dialog& dialog, const std::string& text);
