#include "shared/ui/FileDialogs.h"

#include "shared/ui/WorkProgress.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QIdentityProxyModel>
#include <QLocale>

namespace zorvik {

namespace {
FileDialogHook& hook()
{
    static FileDialogHook h;
    return h;
}

// Qt's file model writes sizes and dates in the system's locale, which on a
// machine set to C or English reads "4 bytes" and "17 Dec 2026" whatever the
// program's own texts: the dialog shows them in Chinese instead.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale zh(QLocale::Chinese, QLocale::China);
        switch (index.column()) {
        case 1:
            if (files->isDir(source))
                return QString();
            return zh.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        case 3:
            return zh.toString(files->lastModified(source), QStringLiteral("yyyy-MM-dd HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};
} // namespace

QFileDialog* makeFileDialog(QWidget* parent, const FileDialogRequest& r)
{
    auto* d = new QFileDialog(parent, r.title, r.directory, r.filter);
    // The platform's own dialog would speak the desktop's language.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setProxyModel(new ChineseFileColumns(d));
    switch (r.kind) {
    case FileDialogRequest::Folder:
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileDialogRequest::OpenFile:
        d->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::SaveFile:
        d->setFileMode(QFileDialog::AnyFile);
        d->setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    // The detail view sizes its columns for English dates: the Chinese ones
    // would show cut. Each folder's entries, once read, widen them.
    d->resize(d->sizeHint().expandedTo(QSize(780, 480)));
    auto* files = d->findChild<QFileSystemModel*>();
    auto* details = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (files && details)
        QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
            for (int c = 1; c < details->header()->count(); ++c)
                details->resizeColumnToContents(c);
        });
    return d;
}

namespace {
QString ask(QWidget* parent, const FileDialogRequest& r)
{
    if (hook())
        return hook()(r);
    QString chosen;
    {
        QScopedPointer<QFileDialog> d(makeFileDialog(parent, r));
        if (d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty())
            chosen = d->selectedFiles().constFirst();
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
