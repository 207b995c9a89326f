/*
 * Builds the Qt widget for each control template and implements the handles and the data exchange
 * that work on it. CreateControl fills a shared WidgetSlot with the widget, its id and its owner;
 * handles hold that slot and reach the widget through it, so copies of a handle act on the same
 * control. User actions go the other way, from Qt signals through DialogWindowAccess to the
 * dialog's handlers. DataExchange finds controls by id and copies values in the direction saving_
 * gives. Slider changes made through a handle are flagged in the slot so that they do not come
 * back as scroll notifications.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

#include "Application.h"
#include "Internal.h"

namespace ui {

namespace {

// Drops each '&' that has a character after it and keeps that character as it is: "&Annuler" gives
// "Annuler" and "A && B" gives "A & B". A final '&' stays.
QString StripMnemonic(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Every line edit of a dialog's controls is an EditBox.
QString TextOf(const QWidget* widget) {
    // The static_cast relies on the rule above: a plain QLineEdit among the controls would make it
    // invalid. CurrentText is asked because the text on screen may lag behind the one last set.
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return static_cast<const EditBox*>(edit)->CurrentText();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    return widget->windowTitle();
}

void SetTextOf(QWidget* widget, const QString& text) {
    // Unchanged texts are left alone: the tick rewrites every box a hundred times a second.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Edit boxes leave before the comparison below, as EditBox handles its own pending text.
        static_cast<EditBox*>(edit)->SetTextDeferred(text);
        return;
    }
    if (TextOf(widget) == text) return;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    } else {
        widget->setWindowTitle(text);
    }
}

QSlider* AsSlider(const std::shared_ptr<WidgetSlot>& slot) {
    return slot ? qobject_cast<QSlider*>(slot->widget.data()) : nullptr;
}

// Forwards value changes to the dialog's scroll handler unless the slot is flagged as changed by
// code. The lambda holds the slot weakly, so the connection does not prolong its life, and the
// dialog by reference, so the dialog must outlive the slider.
void ConnectSlider(Dialog& dialog, QSlider* slider, std::shared_ptr<WidgetSlot> slot) {
    std::weak_ptr<WidgetSlot> weak = slot;
    QObject::connect(slider, &QSlider::valueChanged, slider, [&dialog, weak](int) {
        auto s = weak.lock();
        if (s && !s->programmatic) DialogWindowAccess::HScroll(dialog, s->id);
    });
}

void SetupSlider(QSlider* slider, unsigned style) {
    slider->setOrientation(Qt::Horizontal);
    slider->setTickPosition((style & kTicksTop) ? QSlider::TicksAbove : QSlider::TicksBelow);
    // Without kAutoTicks there are no ticks at all, whatever kTicksTop asked for.
    if (!(style & kAutoTicks)) slider->setTickPosition(QSlider::NoTicks);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
}

// The platform's default page of a slider: a fifth of its range.
void UpdatePageStep(QSlider* slider) {
    // Computed in 64 bits because the difference of two ints can overflow an int. A range of 0 to
    // 100 gives a page of 20; 0 to 3 gives 0, raised to 1 so that paging still moves the slider.
    const long long range = (long long)slider->maximum() - slider->minimum();
    slider->setPageStep(int(std::max<long long>(1, range / 5)));
}

// A group box drawn as the original platform draws it: the etched frame starts half a
// line below the top and the title sits on its top edge.
class GroupFrame : public QGroupBox {
public:
    GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

protected:
    // Replaces Qt's own drawing entirely. With a font 13 pixels high the frame starts at y = 6, so
    // its top line runs through the middle of the title.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        const QRect r(0, top, width() - 1, height() - top - 1);
        p.setPen(palette().color(QPalette::Dark));
        // The dark rectangle and the light one, shifted by a pixel to the right and down, together
        // look like an etched groove.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(r.adjusted(1, 1, 0, 0));
        if (title().isEmpty()) return;
        const int x = metrics.averageCharWidth() + 2;
        const int w = metrics.horizontalAdvance(title()) + 4;
        // Painted after the frame to erase the piece of its top line behind the title; the text
        // must come after this.
        p.fillRect(QRect(x - 2, 0, w, metrics.height()), palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(QRect(x, 0, w, metrics.height()), Qt::AlignLeft | Qt::AlignTop, title());
    }
};

}  // namespace

// Makes the widget as a child of client, which owns it, and returns the slot that handles share.
// The pixels rectangle is where the template puts the control; lists and loaded pictures change
// its size. An empty accessibleName means that the name is derived from the text.
std::shared_ptr<WidgetSlot> CreateControl(Dialog& dialog, QWidget* client,
                                          const ControlTemplate& control, const QRect& pixels,
                                          const std::string& accessibleName,
                                          QButtonGroup* radioGroup) {
    auto slot = std::make_shared<WidgetSlot>();
    slot->id = control.id;
    slot->kind = control.kind;
    slot->owner = &dialog;
    const QString text = Q(control.text);
    const int id = control.id;
    QWidget* widget = nullptr;
    QRect geometry = pixels;

    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, client);
            // Qt makes push buttons in a QDialog auto-default, which moves the default to the
            // focused one. Switched off, only the template's DefPushButton is the default.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            QObject::connect(button, &QPushButton::clicked, button,
                             [&dialog, id] { DialogWindowAccess::Command(dialog, id); });
            widget = button;
            break;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(client);
            // Before anything makes its accessible interface: a value label gets its own.
            if (!accessibleName.empty()) label->setProperty("fixedName", true);
            label->setText(text);
            label->setWordWrap(true);
            // Keeps Qt from reading a text that looks like markup as rich text.
            label->setTextFormat(Qt::PlainText);
            Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
            if (control.style & kCenter) align = Qt::AlignTop | Qt::AlignHCenter;
            // Tested last, so kRight wins when both alignment bits are set.
            if (control.style & kRight) align = Qt::AlignTop | Qt::AlignRight;
            label->setAlignment(align);
            widget = label;
            break;
        }
        case ControlKind::GroupBox: {
            auto* box = new GroupFrame(text, client);
            // The box covers the controls drawn inside it, which are its siblings and not its
            // children, so clicks must pass through.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            widget = box;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new EditBox(dialog, client);
            edit->setFrame(control.style & kBorder);
            edit->setTextMargins(0, 0, 0, 0);
            widget = edit;
            break;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(text, client);
            // Qt by default treats all radio buttons of one parent as a single exclusive set; the
            // button group limits this to the template's group. The slot keeps the group because
            // SetCheck needs it to clear a button.
            if (radioGroup) radioGroup->addButton(radio);
            slot->group = radioGroup;
            // clicked, unlike toggled, is not emitted by setChecked, so filling the controls from
            // the members does not run the command handlers. The same holds for check boxes.
            QObject::connect(radio, &QRadioButton::clicked, radio,
                             [&dialog, id] { DialogWindowAccess::Command(dialog, id); });
            widget = radio;
            break;
        }
        case ControlKind::CheckBox: {
            auto* check = new QCheckBox(text, client);
            QObject::connect(check, &QCheckBox::clicked, check,
                             [&dialog, id] { DialogWindowAccess::Command(dialog, id); });
            widget = check;
            break;
        }
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(client);
            combo->setEditable(false);
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const std::string& item : control.items) combo->addItem(Q(item));
            // Qt selects the first entry added to an empty list; this returns to no selection.
            combo->setCurrentIndex(-1);
            // The full template height decides how many entries drop down: 100 pixels with lines
            // of 13 show 7, and a very small height still shows 1.
            combo->setMaxVisibleItems(std::max(1, pixels.height() / combo->fontMetrics().height()));
            // activated comes from the operator's choice only, so SetCurSel does not notify the
            // dialog.
            QObject::connect(combo, &QComboBox::activated, combo,
                             [&dialog, id](int) { DialogWindowAccess::SelChange(dialog, id); });
            // The template height includes the dropped list; the closed box is one line.
            geometry.setHeight(std::min(pixels.height(), combo->fontMetrics().height() + 9));
            widget = combo;
            break;
        }
        case ControlKind::BlackFrame: {
            auto* frame = new QFrame(client);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setLineWidth(1);
            // A plain frame is drawn in the WindowText colour, so black is set there whatever the
            // desktop's palette.
            QPalette palette = frame->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            frame->setPalette(palette);
            widget = frame;
            break;
        }
        case ControlKind::Slider: {
            auto* slider = new QSlider(Qt::Horizontal, client);
            SetupSlider(slider, control.style);
            UpdatePageStep(slider);
            ConnectSlider(dialog, slider, slot);
            widget = slider;
            break;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(client);
            bar->setTextVisible(false);
            bar->setRange(0, 100);
            // A new progress bar holds a value below its minimum; this makes GetPos start at 0.
            bar->setValue(0);
            widget = bar;
            break;
        }
        case ControlKind::Grid: {
            auto* grid = new GridWidget(client);
            if (control.items.size() >= 2) {
                // The first two items are the row and column counts as decimal text, headers
                // included; std::stoi throws if one does not start with a number.
                grid->SetGridRows(std::stoi(control.items[0]));
                grid->SetGridCols(std::stoi(control.items[1]));
            }
            widget = grid;
            Grid handle{slot};
            // The slot needs its widget already here, because SetFormatString reaches the grid
            // through the handle. The column count must also be set by now, as fields beyond it
            // are dropped.
            slot->widget = grid;
            if (!control.text.empty()) handle.SetFormatString(control.text);
            break;
        }
        case ControlKind::Picture: {
            auto* picture = new QLabel(client);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // For a picture the text is a file name. When it cannot be loaded, the label stays
            // empty at its template size.
            const std::string path = FindDataFile(control.text);
            QPixmap pixmap;
            if (!path.empty() && pixmap.load(Q(path))) {
                picture->setPixmap(pixmap);
                geometry.setSize(pixmap.size());
            }
            widget = picture;
            break;
        }
    }

    // An id of -1 marks a control without an id of its own; such controls all share the name
    // "ctl".
    widget->setObjectName(id != -1 ? QStringLiteral("ctl_%1").arg(id) : QStringLiteral("ctl"));
    widget->setGeometry(geometry);
    if (!accessibleName.empty()) {
        widget->setAccessibleName(Q(accessibleName));
        // A list announces its selected entry as its name: the name goes in the description.
        if (control.kind == ControlKind::DropDownList)
            widget->setAccessibleDescription(Q(accessibleName));
    } else if (!text.isEmpty() && control.kind != ControlKind::Picture &&
               control.kind != ControlKind::Grid) {
        // Pictures and grids are left out because their text is a file name or a column format,
        // not something to read aloud.
        widget->setAccessibleName(StripMnemonic(text));
    }
    if (control.style & kDisabled) widget->setEnabled(false);
    if (control.kind == ControlKind::GroupBox) {
        // Puts the frame beneath its siblings, including controls created before it.
        widget->lower();
    }
    // Qt does not show a child added to a window that is already visible, so each control is shown
    // explicitly.
    widget->show();
    slot->widget = widget;
    return slot;
}

// ---- GridWidget

GridWidget::GridWidget(QWidget* parent) : QTableWidget(parent), corner_(new QLabel(this)) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setCornerButtonEnabled(false);
    FitRowsToFont();
    corner_->setAutoFillBackground(true);
    corner_->setIndent(3);
    corner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The smallest useful grid: one header row and column around a single data cell.
    SetGridRows(2);
    SetGridCols(2);
}

// Rows as high as a line of the font and a small margin, the header row too, as a grid
// control of the dialog font draws them: Qt's defaults would show half the rows.
void GridWidget::FitRowsToFont() {
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
    // Existing rows are resized one by one; rows added later take the default size set above.
    for (int r = 0; r < rowCount(); ++r) setRowHeight(r, height);
}

// Row heights come from the font's metrics, so they are computed again when the font changes after
// construction.
void GridWidget::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitRowsToFont();
}

// The count includes the header row, so 5 gives 4 rows in the Qt table; anything below 1 leaves
// just the header. Each row gets a header item at once, because SetCell and Cell use those items
// without a null check. SetGridCols keeps the same rule for columns.
void GridWidget::SetGridRows(int rows) {
    rows_ = std::max(1, rows);
    setRowCount(rows_ - 1);
    for (int r = 0; r < rows_ - 1; ++r) {
        if (!verticalHeaderItem(r)) setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    }
}

void GridWidget::SetGridCols(int cols) {
    cols_ = std::max(1, cols);
    setColumnCount(cols_ - 1);
    for (int c = 0; c < cols_ - 1; ++c) {
        if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    }
}

// Grid coordinates are one more than the table's: (3, 2) is table item (2, 1), while (0, 2) is the
// header of table column 1. Positions outside the grid are ignored.
void GridWidget::SetCell(int row, int col, const QString& text) {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
    if (row == 0 && col == 0) {
        corner_->setText(text);
    } else if (row == 0) {
        horizontalHeaderItem(col - 1)->setText(text);
    } else if (col == 0) {
        verticalHeaderItem(row - 1)->setText(text);
    } else {
        QTableWidgetItem* cell = item(row - 1, col - 1);
        // Data cells are created on first use and then belong to the table. Their flags leave out
        // editing and selection.
        if (!cell) {
            cell = new QTableWidgetItem();
            cell->setFlags(Qt::ItemIsEnabled);
            setItem(row - 1, col - 1, cell);
        }
        cell->setText(text);
    }
}

QString GridWidget::Cell(int row, int col) const {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return {};
    if (row == 0 && col == 0) return corner_->text();
    if (row == 0) return horizontalHeaderItem(col - 1)->text();
    if (col == 0) return verticalHeaderItem(row - 1)->text();
    const QTableWidgetItem* cell = item(row - 1, col - 1);
    // A cell that was never written has no item and reads as empty.
    return cell ? cell->text() : QString();
}

void GridWidget::SetColumnWidthPixels(int col, int width) {
    if (col == 0) {
        // Column 0 is the vertical header. Its fixed width takes effect in the layout, so the
        // geometry is recomputed at once and the corner label follows.
        verticalHeader()->setFixedWidth(width);
        updateGeometries();
    } else if (col > 0 && col < cols_) {
        setColumnWidth(col - 1, width);
    }
}

int GridWidget::ColumnWidthPixels(int col) const {
    if (col == 0) return verticalHeader()->width();
    if (col > 0 && col < cols_) return columnWidth(col - 1);
    return 0;
}

// Qt calls this when it lays out the headers. The base class must run first, since the corner
// label copies the header sizes it has just set.
void GridWidget::updateGeometries() {
    QTableWidget::updateGeometries();
    const int frame = frameWidth();
    corner_->setGeometry(frame, frame, verticalHeader()->width(), horizontalHeader()->height());
    corner_->raise();
}

// ---- Window

Window::Window() = default;
Window::Window(std::shared_ptr<WidgetSlot> slot) : slot_(std::move(slot)) {}
Window::~Window() = default;

// Both conditions matter: a default handle has no slot, and a slot outlives its widget, whose
// pointer is then null. The calls below test this first and return an empty or neutral result.
bool Window::IsValid() const {
    return slot_ && slot_->widget;
}
int Window::GetDlgCtrlID() const {
    // The id is kept in the slot, so it can still be read after the widget is gone.
    return slot_ ? slot_->id : -1;
}
QWidget* Window::widget() const {
    return slot_ ? slot_->widget.data() : nullptr;
}

std::string Window::GetWindowText() const {
    return IsValid() ? S(TextOf(widget())) : std::string();
}

void Window::SetWindowText(const std::string& text) {
    if (IsValid()) SetTextOf(widget(), Q(text));
}

void Window::EnableWindow(bool enable) {
    if (IsValid()) widget()->setEnabled(enable);
}
bool Window::IsWindowEnabled() const {
    return IsValid() && widget()->isEnabled();
}
void Window::ShowWindow(bool show) {
    if (IsValid()) widget()->setVisible(show);
}
// Qt reports false while the dialog itself is hidden, even after ShowWindow(true). IsWindowEnabled
// likewise depends on the parents.
bool Window::IsWindowVisible() const {
    return IsValid() && widget()->isVisible();
}

Rect Window::GetWindowRect() const {
    if (!IsValid()) return {};
    const QPoint origin = widget()->mapToGlobal(QPoint(0, 0));
    // The right and bottom edges are exclusive: a control 80 pixels wide at x = 100 ends at 180.
    // QRect::right() would give 179, which is why GetRectInParent also adds the width to the left
    // edge.
    return Rect{origin.x(), origin.y(), origin.x() + widget()->width(),
                origin.y() + widget()->height()};
}

Rect Window::GetRectInParent() const {
    if (!IsValid()) return {};
    const QRect g = widget()->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

std::string Window::GetAccessibleName() const {
    return IsValid() ? S(widget()->accessibleName()) : std::string();
}

void Window::SetFocus() {
    if (IsValid()) widget()->setFocus(Qt::OtherFocusReason);
}

// The erase argument has no effect here. The repaint is scheduled, not immediate, and Qt merges
// several requests into one.
void Window::Invalidate(bool) {
    if (IsValid()) widget()->update();
}

// Shares the other handle's slot rather than copying it; attaching an unbound handle unbinds this
// one.
void Window::Attach(const Window& other) {
    slot_ = other.slot_;
}
void Window::Detach() {
    slot_.reset();
}

// ---- Button

void Button::Click() {
    // Emits clicked as a press by the operator does, so the dialog's command handler runs. Qt
    // ignores the call on a disabled button.
    if (auto* button = qobject_cast<QAbstractButton*>(widget())) button->click();
}

bool Button::IsDefault() const {
    auto* button = qobject_cast<QPushButton*>(widget());
    return button && button->isDefault();
}

int Button::GetCheck() const {
    auto* button = qobject_cast<QAbstractButton*>(widget());
    return button && button->isChecked() ? 1 : 0;
}

void Button::SetCheck(int state) {
    auto* button = qobject_cast<QAbstractButton*>(widget());
    if (!button) return;
    QButtonGroup* group = slot_->group;
    // An exclusive group refuses to uncheck its checked button, since one must stay selected.
    // Exclusivity is lifted for this one change, which is how a group reaches the state with no
    // choice.
    if (group && state == 0 && button->isChecked()) {
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    button->setChecked(state != 0);
}

// ---- ComboList

int ComboList::AddString(const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(widget());
    if (!combo) return -1;
    combo->addItem(Q(text));
    return combo->count() - 1;
}

void ComboList::ResetContent() {
    if (auto* combo = qobject_cast<QComboBox*>(widget())) combo->clear();
}

int ComboList::GetCount() const {
    auto* combo = qobject_cast<QComboBox*>(widget());
    return combo ? combo->count() : 0;
}

int ComboList::GetCurSel() const {
    auto* combo = qobject_cast<QComboBox*>(widget());
    return combo ? combo->currentIndex() : -1;
}

void ComboList::SetCurSel(int index) {
    auto* combo = qobject_cast<QComboBox*>(widget());
    if (!combo) return;
    // An index outside the list clears the selection: 5 in a list of 3 entries becomes -1.
    if (index < -1 || index >= combo->count()) index = -1;
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

std::string ComboList::GetItemText(int index) const {
    auto* combo = qobject_cast<QComboBox*>(widget());
    return combo ? S(combo->itemText(index)) : std::string();
}

// ---- Slider

bool Slider::Create(Dialog& parent, const Rect& pixels, unsigned style, int id,
                    const std::string& accessibleName) {
    QWidget* client = DialogWindowAccess::Client(parent);
    if (!client) return false;
    auto slot = std::make_shared<WidgetSlot>();
    slot->id = id;
    slot->kind = ControlKind::Slider;
    slot->owner = &parent;
    auto* slider = new QSlider(Qt::Horizontal, client);
    SetupSlider(slider, style);
    UpdatePageStep(slider);
    slider->setObjectName(QStringLiteral("ctl_%1").arg(id));
    slider->setAccessibleName(Q(accessibleName));
    slider->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
    slot->widget = slider;
    ConnectSlider(parent, slider, slot);
    // Created after the other controls, it is placed above those it may overlap.
    slider->raise();
    slider->show();
    DialogWindowAccess::Register(parent, slot);
    slot_ = slot;
    return true;
}

namespace {
template <class F>
void Programmatic(const std::shared_ptr<WidgetSlot>& slot, F&& change) {
    QSlider* slider = AsSlider(slot);
    if (!slider) return;
    slot->programmatic = true;
    change(slider);
    slot->programmatic = false;
}
}  // namespace

void Slider::SetTicFreq(int frequency) {
    // Negative intervals become 0, which lets Qt choose the spacing from the single and page
    // steps.
    Programmatic(slot_, [&](QSlider* s) { s->setTickInterval(std::max(0, frequency)); });
}
int Slider::GetTicFreq() const {
    QSlider* s = AsSlider(slot_);
    return s ? s->tickInterval() : 0;
}
// Qt raises the maximum as well when the new minimum is above it, and SetRangeMax lowers the
// minimum in the mirror case. The page step depends on both ends, so each range setter recomputes
// it.
void Slider::SetRangeMin(int minimum, bool redraw) {
    Programmatic(slot_, [&](QSlider* s) {
        s->setMinimum(minimum);
        UpdatePageStep(s);
        if (redraw) s->update();
    });
}
void Slider::SetRangeMax(int maximum, bool redraw) {
    Programmatic(slot_, [&](QSlider* s) {
        s->setMaximum(maximum);
        UpdatePageStep(s);
        if (redraw) s->update();
    });
}
void Slider::SetRange(int minimum, int maximum, bool redraw) {
    Programmatic(slot_, [&](QSlider* s) {
        s->setRange(minimum, maximum);
        UpdatePageStep(s);
        if (redraw) s->update();
    });
}
int Slider::GetRangeMin() const {
    QSlider* s = AsSlider(slot_);
    return s ? s->minimum() : 0;
}
int Slider::GetRangeMax() const {
    QSlider* s = AsSlider(slot_);
    return s ? s->maximum() : 0;
}
void Slider::SetPos(int position) {
    // Qt clamps the position to the current range, 150 becoming 100 in 0 to 100, so the range
    // should be set before the position.
    Programmatic(slot_, [&](QSlider* s) { s->setValue(position); });
}
int Slider::GetPos() const {
    QSlider* s = AsSlider(slot_);
    return s ? s->value() : 0;
}

// ---- ProgressBar

void ProgressBar::SetRange(int lower, int upper) {
    // A current value outside the new range resets the bar. Setting both ends to 0 makes Qt show a
    // busy indicator instead of a proportion.
    if (auto* bar = qobject_cast<QProgressBar*>(widget())) bar->setRange(lower, upper);
}
void ProgressBar::GetRange(int& lower, int& upper) const {
    lower = upper = 0;
    if (auto* bar = qobject_cast<QProgressBar*>(widget())) {
        lower = bar->minimum();
        upper = bar->maximum();
    }
}
void ProgressBar::SetPos(int position) {
    // Unlike a slider, the bar ignores a value outside its range and keeps the previous one.
    if (auto* bar = qobject_cast<QProgressBar*>(widget())) bar->setValue(position);
}
int ProgressBar::GetPos() const {
    auto* bar = qobject_cast<QProgressBar*>(widget());
    return bar ? bar->value() : 0;
}

// ---- Grid

namespace {
GridWidget* AsGrid(QWidget* w) {
    // Gives null both for a missing widget and for one of another kind, so the Grid methods need
    // just one test.
    return dynamic_cast<GridWidget*>(w);
}
int CharWidth(const QWidget* w) {
    return MeasureBaseUnits(w->font()).cx;
}
}  // namespace

void Grid::SetRows(int rows) {
    if (auto* g = AsGrid(widget())) g->SetGridRows(rows);
}
void Grid::SetCols(int cols) {
    if (auto* g = AsGrid(widget())) g->SetGridCols(cols);
}
int Grid::GetRows() const {
    auto* g = AsGrid(widget());
    return g ? g->GridRows() : 0;
}
int Grid::GetCols() const {
    auto* g = AsGrid(widget());
    return g ? g->GridCols() : 0;
}
void Grid::SetFormatString(const std::string& format) {
    auto* g = AsGrid(widget());
    if (!g) return;
    const QStringList fields = Q(format).split(QLatin1Char('|'));
    // Empty fields count, so "A||B" titles columns 0 and 2 and leaves column 1 untitled. Fields
    // beyond the grid's columns are dropped, and columns without a field keep their title and
    // width.
    for (int col = 0; col < fields.size() && col < g->GridCols(); ++col) {
        g->SetCell(0, col, fields[col].trimmed());
        // The width uses the untrimmed field, so trailing spaces widen a column: "Tick  " counts 6
        // characters, which at 6 pixels each gives 6 * 6 + 6 = 42 pixels.
        SetColumnWidthChars(col, int(fields[col].size()));
    }
}
void Grid::SetColumnWidthChars(int col, int chars) {
    auto* g = AsGrid(widget());
    if (!g) return;
    // A little room for the cell's margins, as the text of the field is its width.
    g->SetColumnWidthPixels(col, chars * CharWidth(g) + 6);
}
int Grid::GetColumnWidth(int col) const {
    auto* g = AsGrid(widget());
    return g ? g->ColumnWidthPixels(col) : 0;
}
void Grid::SetCellText(int row, int col, const std::string& text) {
    if (auto* g = AsGrid(widget())) g->SetCell(row, col, Q(text));
}
std::string Grid::GetCellText(int row, int col) const {
    auto* g = AsGrid(widget());
    return g ? S(g->Cell(row, col)) : std::string();
}

// ---- Picture

bool Picture::LoadBitmapFile(const std::string& path) {
    auto* label = qobject_cast<QLabel*>(widget());
    if (!label) return false;
    // Loaded into a local first, so a failed load leaves the picture shown before in place.
    QPixmap pixmap;
    if (!pixmap.load(Q(path))) return false;
    label->setPixmap(pixmap);
    label->resize(pixmap.size());
    return true;
}
int Picture::BitmapWidth() const {
    auto* label = qobject_cast<QLabel*>(widget());
    return label ? label->pixmap().width() : 0;
}
int Picture::BitmapHeight() const {
    auto* label = qobject_cast<QLabel*>(widget());
    return label ? label->pixmap().height() : 0;
}

// ---- DataExchange

namespace {
QWidget* ControlWidget(Dialog& dialog, int id) {
    return dialog.GetDlgItem(id).widget();
}
}  // namespace

// Saving copies the control's text into the member, otherwise the member's text goes to the
// control. If the control does not exist, neither is touched.
void DataExchange::Text(int id, std::string& value) {
    QWidget* widget = ControlWidget(dialog_, id);
    if (!widget) return;
    if (saving_) {
        value = S(TextOf(widget));
    } else {
        SetTextOf(widget, Q(value));
    }
}

// Translates between a group of radio buttons and the position of the checked one, 0 for the
// button firstId. An unknown firstId gives an empty group, which saves as -1 and loads nothing.
void DataExchange::Radio(int firstId, int& index) {
    // The group runs from firstId over the following radio buttons of the template.
    const std::vector<ControlTemplate>& controls = dialog_.Template().controls;
    size_t start = 0;
    while (start < controls.size() && controls[start].id != firstId) ++start;
    std::vector<Button> buttons;
    for (size_t i = start; i < controls.size(); ++i) {
        // The group ends at the first control that is not a radio button, or at the next one that
        // carries kGroup. The first button is exempt from that test, since kGroup there opens this
        // very group.
        if (controls[i].kind != ControlKind::RadioButton) break;
        if (i > start && (controls[i].style & kGroup)) break;
        Button button;
        button.Attach(dialog_.GetDlgItem(controls[i].id));
        buttons.push_back(button);
    }
    if (saving_) {
        // Stays -1 when no button is checked.
        index = -1;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i].GetCheck()) {
                index = int(i);
                break;
            }
        }
        return;
    }
    // The other buttons are cleared before the chosen one is set. For index 2 of three, buttons 0
    // and 1 are cleared and then 2 is checked; for -1 all are cleared and none is set.
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (int(i) != index) buttons[i].SetCheck(0);
    }
    if (index >= 0 && size_t(index) < buttons.size()) buttons[size_t(index)].SetCheck(1);
}

void DataExchange::Check(int id, int& value) {
    Button button;
    button.Attach(dialog_.GetDlgItem(id));
    if (!button.IsValid()) return;
    if (saving_) {
        value = button.GetCheck();
    } else {
        button.SetCheck(value != 0 ? 1 : 0);
    }
}

void DataExchange::ListIndex(int id, int& index) {
    ComboList list;
    list.Attach(dialog_.GetDlgItem(id));
    if (!list.IsValid()) return;
    if (saving_) {
        index = list.GetCurSel();
    } else {
        // An index that does not fit the list's entries clears the selection, so the list must be
        // filled before this runs.
        list.SetCurSel(index);
    }
}

// Binds the handle whatever the direction of the exchange. A missing control leaves the handle's
// earlier binding alone.
void DataExchange::Control(int id, Window& control) {
    Window item = dialog_.GetDlgItem(id);
    if (item.IsValid()) control.Attach(item);
}

}  // namespace ui
