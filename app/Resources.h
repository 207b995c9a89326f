// Numbers of the program's dialog templates, controls, menu commands and strings.
#pragma once

// Templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_PORT = 101;
inline constexpr int IDD_CHIROLAB_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;  // the icon
inline constexpr int IDR_MENU = 129;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;

// System menu entry of the About box.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Main window controls.
inline constexpr int IDC_CHANNEL_FIRST = 1004;  // edit box of channel n is 1003 + n
inline constexpr int IDC_GO = 1033;
inline constexpr int IDC_RECORD_LENGTH = 1034;
inline constexpr int IDC_SLIDER_FRAME = 1038;
inline constexpr int IDC_CHANNEL_LIST = 1040;
inline constexpr int IDC_RATE = 1044;
inline constexpr int IDC_FPS = 1045;
inline constexpr int IDC_REFRESH = 1052;
inline constexpr int IDC_SLIDER = 102;  // the slider created over the frame

// Port dialog controls.
inline constexpr int IDC_COM1 = 1002;
inline constexpr int IDC_COM2 = 1003;

// Menu 129.
inline constexpr int ID_FILE_OPEN_CALIBRATION = 57601;
inline constexpr int ID_FILE_SAVE_CALIBRATION = 57603;
inline constexpr int ID_SAVE_LOG = 32773;
inline constexpr int ID_QUIT = 32774;
inline constexpr int ID_GLOVE_CONNECT = 32775;
inline constexpr int ID_GLOVE_CALIBRATE = 32776;
inline constexpr int ID_GLOVE_CONFIG = 32777;
inline constexpr int ID_GLOVE_HAND3D = 32778;
inline constexpr int ID_DISPLAY_OPTIONS = 32779;
inline constexpr int ID_HELP_ABOUT = 32780;

// Timers of the main window.
inline constexpr unsigned kAcquisitionTimer = 1;
inline constexpr unsigned kStatisticsTimer = 2;
inline constexpr unsigned kAcquisitionPeriodMs = 10;
inline constexpr unsigned kStatisticsPeriodMs = 1000;

#include <string>

// The string table: the text of a string resource, empty for an unknown id.
std::string LoadStringResource(int id);
