#include "FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "Dialog.h"
#include "Internal.h"
#include "Template.h"

namespace ui {

namespace {

// The toolkit's dialog reads a typed name holding '"' as a list of quoted names and keeps
// the quoted parts only: "sub/a"b.cal" would become "b.cal" in the dialog's folder. Here a
// typed name is always one name, taken literally, in the folder it names (relative to the
// dialog's folder); the rest of what the toolkit does on accepting is done the same way:
// the default extension, a folder entered, the question before replacing a file, the
// warning for a file that must exist, in the toolkit's own (translated) words.
class LiteralNameDialog : public QFileDialog {
public:
    LiteralNameDialog(QWidget* parent, const QString& caption, const QString& folder)
        : QFileDialog(parent, caption, folder) {
        edit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit_) return;
        // The toolkit selects in its list the files a quoted list names and, when the box
        // has no focus, puts their names in the box in place of what was typed. The text
        // given last is kept here (the box's own change is told first, the text given
        // after), and put back when the toolkit replaced it.
        QObject::connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
            typed_ = text;
            if (restoring_ || !typed_.contains(QLatin1Char('"')) || edit_->text() == typed_) return;
            restoring_ = true;
            edit_->setText(typed_);
            restoring_ = false;
        });
    }

    // The file chosen by a name holding '"'; empty when the toolkit chose.
    QString literalChoice() const { return literal_; }

    void accept() override {
        QLineEdit* edit = edit_;
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        QString path = QDir(directory()).absoluteFilePath(typed);
        QFileInfo info(path);
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            edit->clear();
            return;
        }
        if (!defaultSuffix().isEmpty() && !info.fileName().contains(QLatin1Char('.'))) {
            path += QLatin1Char('.') + defaultSuffix();
            info = QFileInfo(path);
        }
        if (fileMode() == ExistingFile && !info.exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nFile not found.\nPlease verify the "
                                    "correct file name was given.")
                                     .arg(info.fileName()));
            return;
        }
        if (acceptMode() == AcceptSave && info.exists() && !testOption(DontConfirmOverwrite) &&
            QMessageBox::warning(
                this, windowTitle(),
                tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
        literal_ = info.absoluteFilePath();
        QDialog::accept();
    }

private:
    QLineEdit* edit_ = nullptr;
    QString typed_;
    bool restoring_ = false;
    QString literal_;
};

}  // namespace

FileDialog::FileDialog(bool openDialog, std::string defaultExt, std::string initialName,
                       std::string filterLabel, std::string filterPattern, unsigned flags,
                       Dialog* parent)
    : open_(openDialog),
      defaultExt_(std::move(defaultExt)),
      initialName_(std::move(initialName)),
      filterLabel_(std::move(filterLabel)),
      filterPattern_(std::move(filterPattern)),
      flags_(flags),
      parent_(parent) {}

std::string FileDialog::Caption() const {
    return open_ ? "Ouvrir" : "Enregistrer sous";
}

int FileDialog::DoModal() {
    QWidget* owner =
        parent_ && parent_->IsOpen() ? parent_->widget() : QApplication::activeWindow();
    // The dialog starts in the process's current folder, where a bare "*.cal" puts a user.
    LiteralNameDialog dialog(owner, Q(Caption()), QDir::currentPath());
    dialog.setObjectName(open_ ? QStringLiteral("openFileDialog")
                               : QStringLiteral("saveFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open_ && (flags_ & kFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags_ & kOverwritePrompt));
    // The type list shows the label alone ("CAL Calibration File"); the pattern still filters.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilter(Q(filterLabel_ + " (" + filterPattern_ + ")"));
    dialog.setDefaultSuffix(Q(defaultExt_));
    dialog.setLabelText(QFileDialog::Accept,
                        open_ ? QStringLiteral("&Ouvrir") : QStringLiteral("&Enregistrer"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("&Nom de fichier :"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Type :"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
    if (!initialName_.empty() && initialName_.find_first_of("*?") == std::string::npos)
        dialog.selectFile(Q(initialName_));
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    QString choice = dialog.literalChoice();
    if (choice.isEmpty()) {
        if (dialog.selectedFiles().isEmpty()) return IDCANCEL;
        choice = dialog.selectedFiles().first();
    }
    const QFileInfo chosen(choice);
    path_ = S(chosen.absoluteFilePath());
    // As the platform's dialog does, the chosen folder becomes the current one.
    QDir::setCurrent(chosen.absolutePath());
    return IDOK;
}

std::string FileDialog::GetPathName() const {
    return path_;
}
std::string FileDialog::GetFileName() const {
    return S(QFileInfo(Q(path_)).fileName());
}

}  // namespace ui
