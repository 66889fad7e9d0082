#include "shared/ui/FileDialogs.h"

#include "shared/ui/WorkProgress.h"

#include <QFileDialog>
#include <QLineEdit>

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
    QString chosen;
    switch (r.kind) {
    case FileDialogRequest::Folder:
        chosen = QFileDialog::getExistingDirectory(parent, r.title, r.directory);
        break;
    case FileDialogRequest::OpenFile:
        chosen = QFileDialog::getOpenFileName(parent, r.title, r.directory, r.filter);
        break;
    case FileDialogRequest::SaveFile:
        chosen = QFileDialog::getSaveFileName(parent, r.title, r.directory, r.filter);
        break;
    }
    // The work the choice starts may be long: the screen is clean before it.
    repaintAfterDialog(parent);
    return chosen;
}
} // namespace

void setFileDialogHook(FileDialogHook h) { hook() = std::move(h); }

void makeChosenPathField(QLineEdit* field)
{
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setCursor(Qt::ArrowCursor);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    field->setPalette(p);
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& directory)
{
    return ask(parent, {FileDialogRequest::Folder, title, directory, {}});
}

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter)
{
    return ask(parent, {FileDialogRequest::OpenFile, title, directory, filter});
}

QString chooseSaveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    return ask(parent, {FileDialogRequest::SaveFile, title, proposed, filter});
}

} // namespace zorvik
