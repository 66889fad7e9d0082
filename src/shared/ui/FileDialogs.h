#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QFileDialog;
class QWidget;

namespace zorvik {

// What a file or folder dialog was asked to show; tests answer it through
// the hook instead of a dialog.
struct FileDialogRequest {
    enum Kind { Folder, OpenFile, SaveFile } kind = Folder;
    QString title;
    QString directory; // where the dialog starts (a save dialog: with the proposed name)
    QString filter;    // Qt form, e.g. "备份数据库文件 (*.mdb)"
};

// Returns the chosen folder or file, or an empty text when cancelled. Once a
// dialog has closed, the window is repainted, so long work after it starts on
// a clean screen.
QString chooseFolder(QWidget* parent, const QString& title, const QString& directory);
QString chooseOpenFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter);
// The dialog asks before an existing file is chosen for replacing.
QString chooseSaveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter);

// A field that only shows what a dialog chose: it takes no focus and no
// typing, and looks it, so that no one types a path it would not keep.
void makeChosenPathField(QLineEdit* field);
// The dialog the functions above show: Qt's own, never the desktop's, with
// every word, size and date in Chinese.
QFileDialog* makeFileDialog(QWidget* parent, const FileDialogRequest& request);

using FileDialogHook = std::function<QString(const FileDialogRequest&)>;
// An empty hook restores the real dialogs.
void setFileDialogHook(FileDialogHook hook);

} // namespace zorvik
