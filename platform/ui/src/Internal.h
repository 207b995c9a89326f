// Qt side of the dialog framework, shared by its sources only.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Dialog.h"

namespace ui {

inline QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), int(text.size()));
}
inline std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

struct WidgetSlot {
    QPointer<QWidget> widget;
    int id = -1;
    ControlKind kind = ControlKind::Label;
    Dialog* owner = nullptr;
    QPointer<QButtonGroup> group;  // radio buttons: the group they belong to
    bool programmatic = false;     // set while the program moves a slider itself
};

// Accessible interfaces of the framework's own kinds of controls (value labels).
void InstallAccessibilityFactories();

// Fusion, with the adjustments the templates' small controls need.
QStyle* CreateToolkitStyle();

// The dialog font: template face and size mapped to an installed family.
QFont DialogFont(const std::string& face, int points);
// The same measurement the platform does for its dialog base units.
DialogBaseUnits MeasureBaseUnits(const QFont& font);

class ClientArea;

// An edit box whose texts set from a timer handler reach the screen at most once per display
// frame: the tick sets 24 of them a hundred times a second, and laying a line edit's text
// out is what costs. Until then the pending text is what the program reads back; the
// operator's own typing (or any direct change) drops it. Texts set anywhere else (commands,
// initialisation, notifications) are shown at once.
class EditBox : public QLineEdit {
public:
    EditBox(Dialog& owner, QWidget* parent);
    void SetTextDeferred(const QString& text);
    QString CurrentText() const { return hasPending_ ? pending_ : text(); }
    void Flush();

private:
    Dialog& owner_;
    QString pending_;
    bool hasPending_ = false;
    bool flushing_ = false;
};

// The top-level window of a dialog: menu bar (optional) over the client area.
class DialogWindow : public QDialog {
public:
    DialogWindow(Dialog& owner, QWidget* parent);
    void AllowClose() { closing_ = true; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    Dialog& owner_;
    bool closing_ = false;
};

class ClientArea : public QWidget {
public:
    ClientArea(Dialog& owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Dialog& owner_;
};

// Table with row 0 as its header row and column 0 as its header column.
class GridWidget : public QTableWidget {
public:
    explicit GridWidget(QWidget* parent);
    void SetGridRows(int rows);
    void SetGridCols(int cols);
    int GridRows() const { return rows_; }
    int GridCols() const { return cols_; }
    void SetCell(int row, int col, const QString& text);
    QString Cell(int row, int col) const;
    void SetColumnWidthPixels(int col, int width);
    int ColumnWidthPixels(int col) const;

protected:
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;

private:
    void FitRowsToFont();
    int rows_ = 1;
    int cols_ = 1;
    QLabel* corner_;
};

// Gives the Qt classes access to the protected handlers of a Dialog.
struct DialogWindowAccess {
    static void Paint(Dialog& dialog, Painter& painter) { dialog.OnPaint(painter); }
    // Timer handlers run with the edit texts they set shown at the next frame.
    static void Timer(Dialog& dialog, unsigned id) {
        ++timerDepth;
        dialog.OnTimer(id);
        --timerDepth;
    }
    static inline int timerDepth = 0;
    static void Command(Dialog& dialog, int id) { dialog.SendCommand(id); }
    static void SysCommand(Dialog& dialog, unsigned id) { dialog.SendSysCommand(id); }
    static void ShowSystemMenu(Dialog& dialog);
    static void SelChange(Dialog& dialog, int id);
    static void HScroll(Dialog& dialog, int id);
    static int DefaultCommand(const Dialog& dialog);
    static QWidget* Client(const Dialog& dialog) { return dialog.clientWidget(); }
    static void Register(Dialog& dialog, std::shared_ptr<WidgetSlot> slot);
    static QFont Font(const Dialog& dialog);
    static void DeferEdit(Dialog& dialog, EditBox* edit);
    static QWidget* Widget(const Dialog& dialog, int id);  // null when absent
};

// Creates the widget of one template control inside client, with its font, geometry,
// accessible name and notifications.
std::shared_ptr<WidgetSlot> CreateControl(Dialog& dialog, QWidget* client,
                                          const ControlTemplate& control, const QRect& pixels,
                                          const std::string& accessibleName,
                                          QButtonGroup* radioGroup);

}  // namespace ui
