// Open and save file dialogs (Qt's own, not the desktop's, so that they are reachable
// through the accessibility bus). The folder chosen becomes the process's current folder.
#pragma once

#include <string>

namespace ui {

class Dialog;

enum FileDialogFlags : unsigned {
    kFileNone = 0,
    kOverwritePrompt = 1u << 0,  // save: ask before an existing file is replaced
    kFileMustExist = 1u << 1,    // open: only an existing file is accepted
    kHideReadOnly = 1u << 2,     // no read-only box (the only look offered here)
};

class FileDialog {
public:
    // defaultExt without dot ("cal"); initialName such as "*.cal"; one file type with its
    // label and pattern ("CAL Calibration File", "*.cal").
    FileDialog(bool openDialog, std::string defaultExt, std::string initialName,
               std::string filterLabel, std::string filterPattern, unsigned flags,
               Dialog* parent = nullptr);
    int DoModal();                    // IDOK or IDCANCEL
    std::string GetPathName() const;  // absolute path of the chosen file
    std::string GetFileName() const;  // its name without folder
    std::string Caption() const;

private:
    bool open_;
    std::string defaultExt_, initialName_, filterLabel_, filterPattern_;
    unsigned flags_;
    Dialog* parent_;
    std::string path_;
};

}  // namespace ui
