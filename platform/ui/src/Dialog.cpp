/*
 * Runs modal dialogs from a template: DoModal builds the window, menu and controls, calls
 * OnInitDialog, then spins a local event loop until EndDialog stops it, and tears the widgets
 * down. Escape, Enter, menu picks and close requests are turned into command ids instead of acting
 * on the window directly, and SendCommand gives a mapped handler precedence over OnOK and
 * OnCancel. Impl outlives the window, so template, font, handlers and system menu remain between
 * runs, while widgets and timers need an open window. Edit boxes can hold a text back and lay it
 * out with others in one timed flush.
 */
#include "Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "Application.h"
#include "Internal.h"

namespace ui {

// State shared by Dialog, DialogWindowAccess and the widgets. The QPointer members turn null by
// themselves when Qt deletes their object, which is why a null window is enough to mean "not
// open".
struct Dialog::Impl {
    DialogTemplate tpl;
    Dialog* parent = nullptr;
    QPointer<DialogWindow> window;
    QPointer<ClientArea> client;
    std::map<int, std::shared_ptr<WidgetSlot>> byId;
    std::vector<std::shared_ptr<WidgetSlot>> allSlots;
    std::map<int, std::function<void()>> commands;
    std::map<int, std::function<void()>> selChanges;
    std::function<void(int)> hscroll;
    std::map<unsigned, QPointer<QTimer>> timers;
    std::vector<MenuItemTemplate> systemMenu;
    std::vector<QPointer<EditBox>> pendingEdits;
    QPointer<QTimer> flushTimer;
    // Points at the QEventLoop on DoModal's stack, and is non-null only while that loop runs.
    QEventLoop* loop = nullptr;
    bool endRequested = false;
    int result = -1;
    QFont font;
    DialogBaseUnits base;
    QIcon icon;
};

// Font and base units are measured here, before a window exists, so MapDialogRect and
// GetClientRect already work on a dialog that has not been opened.
Dialog::Dialog(DialogTemplate tpl, Dialog* parent) : d_(std::make_unique<Impl>()) {
    d_->tpl = std::move(tpl);
    d_->parent = parent;
    d_->font = DialogFont(d_->tpl.fontName, d_->tpl.fontPoints);
    d_->base = MeasureBaseUnits(d_->font);
    if (d_->tpl.style & kSysMenu) d_->systemMenu.push_back({"&Fermer", int(SC_CLOSE), {}});
}

// DoModal normally deletes the window itself; this covers a dialog destroyed while its window
// still exists. The window's children hold references to this object, so they must go before Impl
// does.
Dialog::~Dialog() {
    if (d_->window) {
        for (auto& [id, timer] : d_->timers) delete timer;
        d_->timers.clear();
        d_->window->AllowClose();
        delete d_->window;
    }
}

namespace {

// Recursive: an item with children becomes a submenu and its own id is not used. Without children,
// an empty text together with id 0 gives a separator, and anything else an action. The actions
// keep a reference to the dialog, so it must outlive the menu.
void BuildMenu(QMenu* menu, const std::vector<MenuItemTemplate>& items, Dialog& dialog) {
    for (const MenuItemTemplate& item : items) {
        if (!item.children.empty()) {
            QMenu* sub = menu->addMenu(Q(item.text));
            BuildMenu(sub, item.children, dialog);
        } else if (item.text.empty() && item.id == 0) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(Q(item.text));
            action->setObjectName(QStringLiteral("cmd_%1").arg(item.id));
            const int id = item.id;
            QObject::connect(action, &QAction::triggered, menu,
                             [&dialog, id] { DialogWindowAccess::Command(dialog, id); });
        }
    }
}

// Name of a control without a text of its own: the label that precedes it in the table.
std::string DefaultAccessibleName(const std::vector<ControlTemplate>& controls, size_t index) {
    const ControlTemplate& control = controls[index];
    if (!control.accessibleName.empty()) return control.accessibleName;
    // Kinds that show no caption of their own. A label counts only when its text is empty, as when
    // it is filled in at run time.
    const bool needsLabel =
        control.kind == ControlKind::Edit || control.kind == ControlKind::DropDownList ||
        control.kind == ControlKind::Slider || control.kind == ControlKind::ProgressBar ||
        control.kind == ControlKind::BlackFrame || control.kind == ControlKind::Grid ||
        (control.kind == ControlKind::Label && control.text.empty());
    if (!needsLabel) return {};
    // Walks back to the nearest label that has text. The test comes before the decrement, so index
    // 3 visits 2, 1, 0, and index 0 visits nothing without wrapping the unsigned counter. A label
    // "Volume : " yields "Volume".
    for (size_t i = index; i-- > 0;) {
        if (controls[i].kind == ControlKind::Label && !controls[i].text.empty()) {
            std::string name = controls[i].text;
            while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
            return name;
        }
    }
    return {};
}

}  // namespace

// Rebuilds the menu from the list at each call, so items appended while the window is open show up
// the next time. Here an empty text alone makes a separator, whatever the id.
void DialogWindowAccess::ShowSystemMenu(Dialog& dialog) {
    if (!dialog.d_->window || dialog.d_->systemMenu.empty()) return;
    QMenu menu(dialog.d_->window);
    menu.setObjectName(QStringLiteral("systemMenu"));
    menu.setAccessibleName(QStringLiteral("Menu système"));
    for (const MenuItemTemplate& item : dialog.d_->systemMenu) {
        if (item.text.empty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(Q(item.text));
        action->setObjectName(QStringLiteral("sys_%1").arg(item.id));
        action->setData(item.id);
    }
    // exec blocks until the menu closes and returns null when it is dismissed. The id travels in
    // the action's data, so the command is sent only after the choice is made.
    QAction* chosen = menu.exec(dialog.d_->window->mapToGlobal(QPoint(0, 0)));
    if (chosen) dialog.SendSysCommand(chosen->data().toUInt());
}

void DialogWindowAccess::SelChange(Dialog& dialog, int id) {
    auto it = dialog.d_->selChanges.find(id);
    if (it != dialog.d_->selChanges.end()) it->second();
}

// A single handler serves the whole dialog; it receives the control id to tell the sources apart.
void DialogWindowAccess::HScroll(Dialog& dialog, int id) {
    if (dialog.d_->hscroll) dialog.d_->hscroll(id);
}

// The first default button in template order wins; with none, Enter means IDOK.
int DialogWindowAccess::DefaultCommand(const Dialog& dialog) {
    for (const ControlTemplate& control : dialog.d_->tpl.controls) {
        if (control.kind == ControlKind::DefPushButton) return control.id;
    }
    return IDOK;
}

void DialogWindowAccess::Register(Dialog& dialog, std::shared_ptr<WidgetSlot> slot) {
    // Id -1 marks a control that cannot be looked up; it is kept in allSlots only. If an id occurs
    // twice, lookups find the later control, while allSlots keeps both. This copy must precede the
    // move below.
    if (slot->id != -1) dialog.d_->byId[slot->id] = slot;
    dialog.d_->allSlots.push_back(std::move(slot));
}

QFont DialogWindowAccess::Font(const Dialog& dialog) {
    return dialog.d_->font;
}

QWidget* DialogWindowAccess::Widget(const Dialog& dialog, int id) {
    auto it = dialog.d_->byId.find(id);
    return it == dialog.d_->byId.end() ? nullptr : it->second->widget.data();
}

// One display frame: the pending edit texts are laid out together at this pace.
constexpr int kEditFlushMs = 16;

// Queues a box for the next flush. Without a window there is no parent for the timer, so the text
// is applied at once.
void DialogWindowAccess::DeferEdit(Dialog& dialog, EditBox* edit) {
    Dialog::Impl& d = *dialog.d_;
    if (!d.window) {
        edit->Flush();
        return;
    }
    d.pendingEdits.push_back(edit);
    if (!d.flushTimer) {
        d.flushTimer = new QTimer(d.window);
        d.flushTimer->setSingleShot(true);
        d.flushTimer->setTimerType(Qt::PreciseTimer);
        Dialog* self = &dialog;
        QObject::connect(d.flushTimer, &QTimer::timeout, d.window, [self] {
            std::vector<QPointer<EditBox>> edits;
            // Takes the list before flushing: setText emits signals whose handlers may defer more
            // edits, and those must land in a fresh list rather than in the one being walked.
            edits.swap(self->d_->pendingEdits);
            for (const QPointer<EditBox>& e : edits)
                if (e) e->Flush();
        });
    }
    // A running timer is not restarted, so steady updates cannot postpone the flush. Edits
    // deferred at 0, 5 and 12 ms are all laid out at about 16 ms.
    if (!d.flushTimer->isActive()) d.flushTimer->start(kEditFlushMs);
}

EditBox::EditBox(Dialog& owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {
    // A text change from elsewhere, such as typing, is newer than the held text and cancels it.
    // flushing_ keeps Flush's own setText from being taken for such a change.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!flushing_) hasPending_ = false;
    });
}

// Sets the text at once when timerDepth is 0, otherwise holds it for the next flush. Only the last
// value counts: "10", "11", "12" within one frame cost a single setText("12").
void EditBox::SetTextDeferred(const QString& text) {
    if (DialogWindowAccess::timerDepth == 0) {
        hasPending_ = false;
        // setText moves the cursor to the end and clears selection and undo history even for an
        // equal text, hence the comparison.
        if (this->text() != text) setText(text);
        return;
    }
    if (CurrentText() == text) return;
    if (text == this->text()) {
        hasPending_ = false;  // back to what the box shows: nothing left to do
        return;
    }
    const bool scheduled = hasPending_;
    pending_ = text;
    hasPending_ = true;
    // A box already waiting is in the queue, so replacing pending_ is enough.
    if (!scheduled) DialogWindowAccess::DeferEdit(owner_, this);
}

void EditBox::Flush() {
    // Reached when the held text was cancelled after queuing. It also makes a second queue entry
    // harmless, which arises when a text is cancelled and another deferred before the flush.
    if (!hasPending_) return;
    flushing_ = true;
    setText(pending_);
    flushing_ = false;
    hasPending_ = false;
}

DialogWindow::DialogWindow(Dialog& owner, QWidget* parent) : QDialog(parent), owner_(owner) {}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Enter on the numeric keypad arrives with KeypadModifier, so that modifier still counts as a
    // plain key.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        DialogWindowAccess::Command(owner_, IDCANCEL);
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A push button with the focus is pressed; otherwise the default command runs.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            DialogWindowAccess::Command(owner_, DialogWindowAccess::DefaultCommand(owner_));
        }
        return;
    }
    // Calls QWidget and not QDialog, whose own Escape and default button handling would bypass the
    // command routing above.
    QWidget::keyPressEvent(event);
}

// A close request does not close the window: it is refused and passed on as SC_CLOSE, which the
// default OnSysCommand turns into IDCANCEL. Only when closing_ is set is the event accepted.
void DialogWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    DialogWindowAccess::SysCommand(owner_, SC_CLOSE);
}

// QDialog's version would hide the window while DoModal's loop kept running; as a command, the
// cancel can be handled or refused.
void DialogWindow::reject() {
    DialogWindowAccess::Command(owner_, IDCANCEL);
}

ClientArea::ClientArea(Dialog& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAutoFillBackground(true);
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    // QRect::right() is the last pixel inside, while Rect's right edge is exclusive. With left 10
    // and width 20, right() is 29 and the edge passed is 30.
    Painter surface(painter, Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    painter.setFont(font());
    DialogWindowAccess::Paint(owner_, surface);
}

// Builds, runs and destroys the window, returning the value given to EndDialog. A call while the
// dialog is open returns -1, which is also the result if EndDialog was never called.
int Dialog::DoModal() {
    if (d_->window) return -1;
    Dialog* owner = d_->parent;
    // Falls back on the main window as owner, except when this dialog is the main window and would
    // own itself.
    if (!owner && Application::Instance() && Application::Instance()->m_pMainWnd != this)
        owner = Application::Instance()->m_pMainWnd;
    QWidget* ownerWidget = owner && owner->IsOpen() ? owner->d_->window.data() : nullptr;

    InstallAccessibilityFactories();
    auto* window = new DialogWindow(*this, ownerWidget);
    d_->window = window;
    window->setObjectName(QStringLiteral("dialog_%1").arg(d_->tpl.id));
    window->setWindowTitle(Q(d_->tpl.caption));
    window->setAccessibleName(Q(d_->tpl.caption));
    window->setModal(true);
    // CustomizeWindowHint drops the default decorations, so the close button appears only if the
    // template asks for a system menu.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (d_->tpl.style & kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    if (!d_->icon.isNull()) window->setWindowIcon(d_->icon);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (d_->tpl.menu) {
        auto* bar = new QMenuBar(window);
        bar->setObjectName(QStringLiteral("menu_%1").arg(d_->tpl.menu->id));
        bar->setFont(d_->font);
        for (const MenuItemTemplate& popup : d_->tpl.menu->popups) {
            QMenu* menu = bar->addMenu(Q(popup.text));
            BuildMenu(menu, popup.children, *this);
        }
        layout->setMenuBar(bar);
    }
    auto* client = new ClientArea(*this, window);
    d_->client = client;
    client->setObjectName(QStringLiteral("client"));
    client->setFont(d_->font);
    const Rect size = MapDialogRect(Rect{0, 0, d_->tpl.cx, d_->tpl.cy});
    client->setFixedSize(size.Width(), size.Height());
    layout->addWidget(client);

    QButtonGroup* group = nullptr;
    for (size_t i = 0; i < d_->tpl.controls.size(); ++i) {
        const ControlTemplate& control = d_->tpl.controls[i];
        if (control.kind == ControlKind::RadioButton) {
            // Exclusive groups follow template order. A radio button opens a group if none is open
            // or if it carries kGroup; another control with kGroup ends the current one. A control
            // without kGroup between two radio buttons does not separate them.
            if (!group || (control.style & kGroup)) {
                group = new QButtonGroup(client);
                group->setExclusive(true);
            }
        } else if (control.style & kGroup) {
            group = nullptr;
        }
        // Position and size are converted one by one, as the platform's dialog manager does.
        const DialogBaseUnits b = d_->base;
        const int left = HorizontalUnitsToPixels(control.x, b);
        const int top = VerticalUnitsToPixels(control.y, b);
        // Converting edges instead would give other widths. With a base width of 6, x = 3 and cx =
        // 3 each round from 4.5 to 5, so the right edge is 10; converting 6 units directly gives
        // 9.
        const Rect px{left, top, left + HorizontalUnitsToPixels(control.cx, b),
                      top + VerticalUnitsToPixels(control.cy, b)};
        auto slot =
            CreateControl(*this, client, control, QRect(px.left, px.top, px.Width(), px.Height()),
                          DefaultAccessibleName(d_->tpl.controls, i),
                          control.kind == ControlKind::RadioButton ? group : nullptr);
        DialogWindowAccess::Register(*this, slot);
    }

    if (d_->tpl.style & kSysMenu) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [this] { DialogWindowAccess::ShowSystemMenu(*this); });
    }
    window->adjustSize();
    window->setFixedSize(window->sizeHint());
    // The template position counts from the owner's client area if the owner is open, otherwise
    // from the screen.
    const Rect offset = MapDialogRect(Rect{d_->tpl.x, d_->tpl.y, d_->tpl.x, d_->tpl.y});
    QPoint origin(offset.left, offset.top);
    if (ownerWidget && owner->d_->client) origin = owner->d_->client->mapToGlobal(origin);
    window->move(origin);

    // Reset before OnInitDialog, which may already call EndDialog; the window is then never shown
    // and no loop starts. The controls are registered by now, so OnInitDialog can reach them by
    // id.
    d_->endRequested = false;
    d_->result = -1;
    OnInitDialog();
    if (!d_->endRequested) {
        window->show();
        window->activateWindow();
        QEventLoop loop;
        d_->loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        d_->loop = nullptr;
    }
    const int result = d_->result;
    // Timers go first so that none fires during teardown. Deleting the window clears its QPointer,
    // so IsOpen becomes false and DoModal can be called again.
    for (auto& [id, timer] : d_->timers) delete timer;
    d_->timers.clear();
    d_->byId.clear();
    d_->allSlots.clear();
    if (d_->window) {
        d_->window->AllowClose();
        d_->window->hide();
        delete d_->window;
    }
    return result;
}

// Only records the result and asks the loop to stop. The window stays alive until the calling
// handler returns and DoModal resumes, so that handler may still use the controls. A later call
// replaces the result.
void Dialog::EndDialog(int result) {
    d_->result = result;
    d_->endRequested = true;
    if (d_->loop) d_->loop->exit(result);
}

bool Dialog::EndRequested() const {
    return d_->endRequested;
}

bool Dialog::IsOpen() const {
    return !d_->window.isNull();
}

bool Dialog::UpdateData(bool saveAndValidate) {
    if (!IsOpen()) return false;
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

Window Dialog::GetDlgItem(int id) const {
    auto it = d_->byId.find(id);
    if (it == d_->byId.end() || !it->second->widget) return Window();
    return Window(it->second);
}

// A mapped handler replaces the built-in action: with IDOK mapped, OnOK runs only if the handler
// calls it. Unmapped ids other than IDOK and IDCANCEL are ignored.
void Dialog::SendCommand(int id) {
    auto it = d_->commands.find(id);
    if (it != d_->commands.end()) {
        // Copy: the handler may change the map (rarely) while it runs.
        std::function<void()> handler = it->second;
        handler();
        return;
    }
    if (id == IDOK) OnOK();
    if (id == IDCANCEL) OnCancel();
}

void Dialog::SendSysCommand(unsigned id) {
    OnSysCommand(id);
}

void Dialog::SendTimer(unsigned id) {
    DialogWindowAccess::Timer(*this, id);
}

// Needs an open window. Calling it again with the same id restarts the existing timer with the new
// interval, so the timeout stays connected once.
bool Dialog::SetTimer(unsigned id, unsigned milliseconds) {
    if (!d_->window) return false;
    QPointer<QTimer>& timer = d_->timers[id];
    if (!timer) {
        timer = new QTimer(d_->window);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, d_->window,
                         [this, id] { DialogWindowAccess::Timer(*this, id); });
    }
    timer->start(int(milliseconds));
    return true;
}

bool Dialog::KillTimer(unsigned id) {
    auto it = d_->timers.find(id);
    if (it == d_->timers.end()) return false;
    delete it->second;
    d_->timers.erase(it);
    return true;
}

bool Dialog::HasTimer(unsigned id) const {
    auto it = d_->timers.find(id);
    return it != d_->timers.end() && it->second && it->second->isActive();
}

void Dialog::Invalidate(bool) {
    if (d_->client) d_->client->update();
}

void Dialog::InvalidateRect(const Rect& rect, bool) {
    if (d_->client) d_->client->update(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

Rect Dialog::GetClientRect() const {
    // Without a window, computes the same size DoModal will give the client area.
    if (!d_->client) return MapDialogRect(Rect{0, 0, d_->tpl.cx, d_->tpl.cy});
    return Rect{0, 0, d_->client->width(), d_->client->height()};
}

// Moves the corner and keeps the size; without a client area the rectangle comes back unchanged.
Rect Dialog::ScreenToClient(const Rect& screen) const {
    if (!d_->client) return screen;
    const QPoint topLeft = d_->client->mapFromGlobal(QPoint(screen.left, screen.top));
    return Rect{topLeft.x(), topLeft.y(), topLeft.x() + screen.Width(),
                topLeft.y() + screen.Height()};
}

Rect Dialog::MapDialogRect(const Rect& units) const {
    return DialogUnitsToPixels(units, d_->base);
}

DialogBaseUnits Dialog::BaseUnits() const {
    return d_->base;
}

void Dialog::AppendSystemMenuSeparator() {
    d_->systemMenu.push_back(MenuSeparator());
}

void Dialog::AppendSystemMenuItem(unsigned id, const std::string& text) {
    d_->systemMenu.push_back({text, int(id), {}});
}

const std::vector<MenuItemTemplate>& Dialog::SystemMenuItems() const {
    return d_->systemMenu;
}

bool Dialog::SetIcon(const std::string& imagePath) {
    QIcon icon(Q(imagePath));
    // A QIcon built from a path is not null even when the file cannot be read, so the available
    // sizes are checked too. On failure the previous icon stays.
    if (icon.isNull() || icon.availableSizes().isEmpty()) return false;
    d_->icon = icon;
    // Before the window exists the icon is only stored, and DoModal applies it.
    if (d_->window) d_->window->setWindowIcon(icon);
    return true;
}

std::string Dialog::GetCaption() const {
    return d_->tpl.caption;
}
const DialogTemplate& Dialog::Template() const {
    return d_->tpl;
}
Dialog* Dialog::Parent() const {
    return d_->parent;
}
QWidget* Dialog::widget() const {
    return d_->window;
}
QWidget* Dialog::clientWidget() const {
    return d_->client;
}

// DoModal ignores the return value. An override that skips this version also skips the initial
// UpdateData(false).
bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}
void Dialog::DoDataExchange(DataExchange&) {}
void Dialog::OnTimer(unsigned) {}
void Dialog::OnPaint(Painter&) {}

void Dialog::OnSysCommand(unsigned id) {
    // The low four bits are masked off before comparing, so 0xF063 matches SC_CLOSE (0xF060) as
    // well. Going through SendCommand lets a handler mapped to IDCANCEL take over closing.
    if ((id & 0xFFF0u) == SC_CLOSE) SendCommand(IDCANCEL);
}

// Mapping an id again replaces its earlier handler.
void Dialog::MapCommand(int id, std::function<void()> handler) {
    d_->commands[id] = std::move(handler);
}

void Dialog::MapSelChange(int id, std::function<void()> handler) {
    d_->selChanges[id] = std::move(handler);
}

// An empty function switches the notification off, since HScroll tests the handler before calling
// it.
void Dialog::MapHScroll(std::function<void(int)> handler) {
    d_->hscroll = std::move(handler);
}

}  // namespace ui
