#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zorvik {

// What a file or folder dialog was asked to show; tests answer it through
// the hook instead of a dialog.
struct FileDialogRequest {
    enum Kind { Folder, OpenFile } kind = Folder;
    QString title;
    QString directory; // where the dialog starts
    QString filter;    // Qt form, e.g. "备份数据库文件 (*.mdb)"
};

// Returns the chosen folder or file, or an empty text when cancelled.
QString chooseFolder(QWidget* parent, const QString& title, const QString& directory);
QString chooseOpenFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter);

using FileDialogHook = std::function<QString(const FileDialogRequest&)>;
// An empty hook restores the real dialogs.
void setFileDialogHook(FileDialogHook hook);

} // namespace zorvik
