/*
 * Builds the templates of the main window, the port choice and the About box, along with the menu
 * and the string table. The dialog functions return a fresh template by value, while the menu is
 * one shared static object that the main window's template points to. Control ids come from
 * Resources.h, so the code handling a control and the template that creates it agree on its
 * number.
 */
#include "Templates.h"

#include "Resources.h"

using namespace ui::tpl;

std::string LoadStringResource(int id) {
    // The one string in the table; other ids fall through to the empty result.
    if (id == IDS_ABOUTBOX) return "&A propos de Chirolab...";
    return {};
}

const ui::MenuTemplate& MainMenuTemplate() {
    // Static because MainWindowTemplate stores its address: a local menu would leave that pointer
    // dangling. The top-level entries carry 0 in place of a command id, and their items hold the
    // commands.
    static const ui::MenuTemplate menu{
        IDR_MENU,
        {
            {"&Fichier",
             0,
             {
                 {"&Ouvrir une Calibration", ID_FILE_OPEN_CALIBRATION, {}},
                 {"&Enregistrer Calibration", ID_FILE_SAVE_CALIBRATION, {}},
                 ui::MenuSeparator(),
                 {"Enregistrer &Log", ID_SAVE_LOG, {}},
                 ui::MenuSeparator(),
                 {"&Quitter", ID_QUIT, {}},
             }},
            {"&Glove",
             0,
             {
                 {"&Connect", ID_GLOVE_CONNECT, {}},
                 {"C&alibrate", ID_GLOVE_CALIBRATE, {}},
                 {"C&onfig", ID_GLOVE_CONFIG, {}},
                 ui::MenuSeparator(),
                 {"&Main 3D", ID_GLOVE_HAND3D, {}},
             }},
            {"&Affichage", 0, {{"&Options", ID_DISPLAY_OPTIONS, {}}}},
            {"?", 0, {{"A &propos", ID_HELP_ABOUT, {}}}},
        }};
    return menu;
}

ui::DialogTemplate MainWindowTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_CHIROLAB_DIALOG;
    t.caption = "Chirolab";
    t.cx = 411;
    t.cy = 266;
    t.style = ui::kSysMenu | ui::kModalFrame;
    t.menu = &MainMenuTemplate();

    std::vector<std::string> channels;
    // Item texts run from "1" to "24", so the item at index i names channel i + 1.
    for (int n = 1; n <= 24; ++n) channels.push_back(std::to_string(n));

    t.controls = {
        GroupBox("Sélectionnez les paramètres de l'aquisition", 12, 5, 387, 29),
        Label("Sélectionnez le canal :", 21, 14, 46, 18),
        DropDownList(IDC_CHANNEL_LIST, 67, 16, 56, 56, channels, "Canal à enregistrer"),
        Label("Echelle :", 128, 16, 29, 8),
        BlackFrame(IDC_SLIDER_FRAME, 159, 15, 122, 13),
        Edit(IDC_RECORD_LENGTH, 285, 15, 25, 12, "Longueur d'enregistrement"),
        PushButton(IDC_GO, "Go", 316, 16, 63, 13),
        GroupBox("Bank 1", 12, 42, 78, 188),
        GroupBox("Bank 2", 322, 42, 77, 188),
    };
    // Six rows of two columns in each bank; the label "n" sits about 12 units above its box.
    static const int kColumns[4] = {15, 52, 326, 364};
    static const int kRows[6] = {63, 92, 123, 151, 183, 213};
    // Channels fill a column from top to bottom before moving to the next, and columns 0 and 1 lie
    // in Bank 1, 2 and 3 in Bank 2. For n = 8, (8 - 1) / 6 = 1 gives x 52 and (8 - 1) % 6 = 1
    // gives y 92; its label sits at y 80 and its edit has id 1004 + 7 = 1011. Going beyond 24
    // would read past kColumns.
    for (int n = 1; n <= 24; ++n) {
        const int column = kColumns[(n - 1) / 6];
        const int row = kRows[(n - 1) % 6];
        t.controls.push_back(Label(std::to_string(n), column, row - 12, 31, 10));
        t.controls.push_back(
            Edit(IDC_CHANNEL_FIRST + n - 1, column, row, 29, 12, "Canal " + std::to_string(n)));
    }
    // The three labels with an empty text have ids so that the rate, the frame count and the
    // refresh figure can be written into them while running; the labels without an id are fixed
    // captions.
    const std::vector<ui::ControlTemplate> connection = {
        GroupBox("Information sur la connextion", 12, 239, 387, 20),
        Label("Débit :", 14, 248, 24, 10),
        Label("", 38, 248, 56, 10, IDC_RATE, ui::kStyleNone, "Débit"),
        Label("Fps :", 102, 248, 19, 10),
        Label("", 121, 248, 28, 10, IDC_FPS, ui::kStyleNone, "Fps"),
        Label("", 167, 249, 119, 8, IDC_REFRESH, ui::kStyleNone, "Fréquence de rafraîchissement"),
    };
    t.controls.insert(t.controls.end(), connection.begin(), connection.end());
    return t;
}

ui::DialogTemplate PortDialogTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_PORT;
    t.caption = "Choix du port";
    t.x = 100;
    t.y = 100;
    t.cx = 130;
    t.cy = 94;
    t.style = ui::kSysMenu | ui::kModalFrame;
    // The dialog relabels the standard OK id as "&Connect", so connecting is its OK result and
    // "&Annuler" its cancel result. IDC_COM1 comes before IDC_COM2, the order that gives
    // CPortDlg::m_port its values 0 and 1.
    t.controls = {
        PushButton(ui::IDOK, "&Connect", 7, 73, 53, 14),
        PushButton(ui::IDCANCEL, "&Annuler", 69, 73, 53, 14),
        // Only 10 units wide: their own texts stay hidden, the labels beside name them.
        RadioButton(IDC_COM1, "Com1", 42, 25, 10, 9, true, "COM 1"),
        RadioButton(IDC_COM2, "COM 2", 42, 48, 10, 11, false, "COM 2"),
        Label("COM 1", 56, 25, 47, 11),
        Label("COM 2", 56, 48, 47, 11),
    };
    return t;
}

ui::DialogTemplate AboutDialogTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = "A propos de Chirolab";
    t.cx = 235;
    t.cy = 47;
    t.style = ui::kModalFrame;
    // The version is joined to the text by literal concatenation, so CHIROLAB_VERSION must expand
    // to a string literal; a variable would not compile.
    t.controls = {
        Picture("chirolab.png", 11, 12, 21, 20, -1, "Icône de Chirolab"),
        Label("Chirolab version " CHIROLAB_VERSION, 40, 10, 119, 8),
        Label("Copyright (C) 2003 Chirolab", 40, 25, 119, 8),
        DefPushButton(ui::IDOK, "OK", 178, 7, 50, 14),
    };
    return t;
}
