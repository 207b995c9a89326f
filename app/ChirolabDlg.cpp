/*
 * Builds the main window, paints its axis labels and shuts the glove link down. The constructor
 * ties command ids to handlers, and OnInitDialog then resets the state, creates the chart and
 * slider, and copies the members to the controls. No timer starts here: OnConnect sets both once a
 * port is open, and OnQuit stops them.
 */
#include "ChirolabDlg.h"

#include "AboutDlg.h"
#include "AxisLabels.h"
#include "GlovePort.h"
#include "Resources.h"
#include "Templates.h"

void* g_port = nullptr;

CChirolabDlg::CChirolabDlg(ui::Dialog* parent) : Dialog(MainWindowTemplate(), parent) {
    BuildCommandMap();
}

CChirolabDlg::~CChirolabDlg() = default;

// One line per command of the window; each feature adds its own here.
void CChirolabDlg::BuildCommandMap() {
    MapCommand(ID_QUIT, &CChirolabDlg::OnQuit);
    MapCommand(ID_GLOVE_CONNECT, &CChirolabDlg::OnConnect);
    MapCommand(ID_GLOVE_CALIBRATE, &CChirolabDlg::OnCalibrate);
    MapCommand(ID_GLOVE_CONFIG, &CChirolabDlg::OnConfig);
    MapCommand(ID_GLOVE_HAND3D, &CChirolabDlg::OnMain3D);
    MapCommand(ID_HELP_ABOUT, &CChirolabDlg::OnAbout);
    MapCommand(ID_FILE_OPEN_CALIBRATION, &CChirolabDlg::OnOpenCalibration);
    MapCommand(ID_FILE_SAVE_CALIBRATION, &CChirolabDlg::OnSaveCalibration);
    MapCommand(IDC_GO, &CChirolabDlg::OnGo);
    MapSelChange(IDC_CHANNEL_LIST, &CChirolabDlg::OnSelchangeChannel);
    MapHScroll([this](int id) { OnHScroll(id); });
    MapCommand(ID_SAVE_LOG, &CChirolabDlg::OnSaveLog);
    MapCommand(ID_DISPLAY_OPTIONS, &CChirolabDlg::OnOptions);
}

void AddAboutToSystemMenu(ui::Dialog& dialog, const std::string& text) {
    if (text.empty()) return;
    dialog.AppendSystemMenuSeparator();
    dialog.AppendSystemMenuItem(IDM_ABOUTBOX, text);
}

bool CChirolabDlg::OnInitDialog() {
    Dialog::OnInitDialog();

    AddAboutToSystemMenu(*this, LoadStringResource(IDS_ABOUTBOX));

    m_hIcon = ui::FindDataFile("chirolab.png");
    if (!m_hIcon.empty()) SetIcon(m_hIcon);

    m_chart.Create(*this, ui::Rect{170, 75, 450, 375}, 0);

    m_font.CreateFont(12, 400, false, "Times New Roman");

    m_sampleCount = 0;
    m_selectedSlot = 2;
    m_channelIndex = 0;
    m_connected = 0;
    m_recording = 0;
    m_hand3D = 0;
    m_rateText = "Not Connected";
    m_byteCount = 0;
    m_tickCount = 0;
    m_refreshCount = 0;
    m_rangeFrom = 10000;
    m_rangeTo = 50000;
    m_recordLengthText = "25000";
    m_amplitude = 1023;
    // The three mode flags are exclusive: OnOptions rewrites them together, so one is 1 and the
    // others 0.
    m_modeRaw = 1;
    m_modeSpread = 0;
    m_modeCalibrated = 0;
    m_scroll = 0;
    m_pivotEnabled = 0;
    m_rangeFinding = 0;
    for (float& angle : m_angles) angle = 0.0f;

    // The slider takes the place of the black frame of the template.
    const ui::Rect frame = ScreenToClient(GetDlgItem(IDC_SLIDER_FRAME).GetWindowRect());
    m_slider.Create(*this, frame, ui::kTicksTop | ui::kAutoTicks, IDC_SLIDER, "Echelle");
    // The range must be set before this: (50000 - 10000) / 10 puts a tick every 4000.
    m_slider.SetTicFreq((m_rangeTo - m_rangeFrom) / 10);
    m_slider.SetRange(m_rangeFrom, m_rangeTo, true);
    // Matches the record length text set above; from here on OnHScroll rewrites that text from the
    // slider.
    m_slider.SetPos(25000);

    UpdateData(false);
    return true;
}

void CChirolabDlg::DoDataExchange(ui::DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    dx.Control(IDC_GO, m_goButton);
    for (int n = 0; n < 24; ++n) dx.Text(IDC_CHANNEL_FIRST + n, m_channelText[n]);
    dx.Text(IDC_RECORD_LENGTH, m_recordLengthText);
    dx.ListIndex(IDC_CHANNEL_LIST, m_channelIndex);
    dx.Text(IDC_RATE, m_rateText);
    dx.Text(IDC_FPS, m_fpsText);
    dx.Text(IDC_REFRESH, m_refreshText);
}

void CChirolabDlg::OnPaint(ui::Painter& painter) {
    painter.SelectFont(m_font);
    painter.SetTextColor({0, 0, 0});
    // Labels are worked out afresh at each paint, so changing the record length or amplitude only
    // needs an invalidate.
    for (const AxisLabel& label : AxisLabels(m_recordLengthText, m_amplitude))
        painter.TextOut(label.x, label.y, label.text);
}

void CChirolabDlg::OnSysCommand(unsigned id) {
    // The low four bits of a system command id are reserved for the system, so they are masked
    // off: 0x0013 compares as 0x0010.
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    Dialog::OnSysCommand(id);
}

void CChirolabDlg::OnAbout() {
    CAboutDlg about(this);
    about.DoModal();
}

void CChirolabDlg::OnQuit() {
    // The timers stop before the port closes, so that ticks no longer use it.
    KillTimer(kAcquisitionTimer);
    KillTimer(kStatisticsTimer);
    ClosePort(g_port);
    // ClosePort gets the pointer by value and cannot clear it; a stale one would be read or closed
    // again.
    g_port = nullptr;
    UpdateData(false);
    OnOK();
}
