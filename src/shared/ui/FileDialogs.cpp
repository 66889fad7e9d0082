#include "shared/ui/FileDialogs.h"

#include <QFileDialog>

namespace zorvik {

namespace {
FileDialogHook& hook()
{
    static FileDialogHook h;
    return h;
}

QString ask(QWidget* parent, const FileDialogRequest& r)
{
    if (hook())
        return hook()(r);
    if (r.kind == FileDialogRequest::Folder)
        return QFileDialog::getExistingDirectory(parent, r.title, r.directory);
    return QFileDialog::getOpenFileName(parent, r.title, r.directory, r.filter);
}
} // namespace

void setFileDialogHook(FileDialogHook h) { hook() = std::move(h); }

QString chooseFolder(QWidget* parent, const QString& title, const QString& directory)
{
    return ask(parent, {FileDialogRequest::Folder, title, directory, {}});
}

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter)
{
    return ask(parent, {FileDialogRequest::OpenFile, title, directory, filter});
}

} // namespace zorvik
