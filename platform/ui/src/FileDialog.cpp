#include "FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "Dialog.h"
#include "Internal.h"
#include "Template.h"

namespace ui {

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
    QFileDialog dialog(owner, Q(Caption()), QDir::currentPath());
    dialog.setObjectName(open_ ? QStringLiteral("openFileDialog")
                               : QStringLiteral("saveFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open_ && (flags_ & kFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags_ & kOverwritePrompt));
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    const QFileInfo chosen(dialog.selectedFiles().first());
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
