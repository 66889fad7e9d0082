/*
 * Lets the operator pick a folder and writes the day's database backup into it. A show by the
 * program fills the path from the saved settings; the pick button can replace it, and the backup
 * button checks it, asks, stores it in the settings and copies under a progress bar. A failure
 * leaves the dialog open for another try, while success names the file and accepts the dialog. DM
 * is used without a test, so it must exist by then.
 */
#include "app/Tfrmdatabackup.h"

#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"

#include <QDir>
#include <QFileInfo>
#include "app/ui/PathDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvik {

Tfrmdatabackup::Tfrmdatabackup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmdatabackup"));
    setWindowTitle(QStringLiteral("数据备份"));

    // The helper makes the controls and the fields just point to them; the constructor adds layout
    // and connections.
    const PathDialogControls c = makePathDialogControls(this, QStringLiteral("BackPathEdt"), QStringLiteral("备份(&S)"));
    BackPathEdt = c.path;
    PathSearchBtn = c.pick;
    PathSearchBtn->setToolTip(QStringLiteral("选择备份数据存放位置"));
    BackBtn = c.ok;
    CancelBtn = c.cancel;
    ProgressBar1 = c.progress;

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("备份路径："), this));
    pathRow->addWidget(BackPathEdt, 1);
    pathRow->addWidget(PathSearchBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BackBtn);
    buttons->addWidget(CancelBtn);
    auto* top = new QVBoxLayout(this);
    top->addLayout(pathRow);
    top->addWidget(ProgressBar1);
    top->addLayout(buttons);

    connect(PathSearchBtn, &QToolButton::clicked, this, &Tfrmdatabackup::PathSearchBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &Tfrmdatabackup::BackBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &Tfrmdatabackup::CancelBtnClick);
}

void Tfrmdatabackup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // reloading then would overwrite a path not yet saved.
    if (!event->spontaneous())
        FormShow();
}

void Tfrmdatabackup::FormShow()
{
    ProgressBar1->hide();
    try {
        const QVariantMap row = DM->FDTable1.readSettings();
        BackPathEdt->setText(backupWindowFolder(row.value(QStringLiteral("backpath")).toString()));
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
    }
}

void Tfrmdatabackup::PathSearchBtnClick()
{
    QString start = BackPathEdt->text().trimmed();
    // The chooser opens at the present path only if that is an existing folder, otherwise at the
    // program's folder.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = programFolder();
    QString folder = chooseFolder(this, QStringLiteral("选择备份路径"), start);
    if (folder.isEmpty())
        return;
    // The root already ends in the separator, as a drive root does.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // D:/data arrives here as D:/data/, while D:/ is unchanged.
    BackPathEdt->setText(folder);
}

void Tfrmdatabackup::BackBtnClick()
{
    const QString folder = BackPathEdt->text().trimmed();
    if (folder.isEmpty()) {
        info(this, QStringLiteral("请选择数据备份路径！"));
        PathSearchBtn->setFocus();
        return;
    }
    // A relative folder would depend on the current directory; only the root
    // is allowed to be that short.
    if ((folder.size() <= 2 && folder != QStringLiteral("/")) || !QDir::isAbsolutePath(folder)) {
        // D: fails by its length of two and a bare backup by not being absolute; / is spared the
        // length test.
        warn(this, QStringLiteral("备份路径不合法，请重新选择！"));
        PathSearchBtn->setFocus();
        return;
    }
    // Must come before the folder test, which has to see the folder as this call leaves it.
    prepareProgramBackupFolder(folder);
    if (!QFileInfo(folder).isDir()) {
        warn(this, QStringLiteral("存放备份文件的目标文件夹不存在，请重新选择！"), QStringLiteral("请检查"));
        PathSearchBtn->setFocus();
        return;
    }
    if (!ask(this, QStringLiteral("确实要开始备份数据吗？")))
        return;

    QString file;
    QString failure;
    const QDate day = today();
    try {
        // Saved first, in the same try: if this fails no backup starts, and the folder is already
        // stored when a later copy fails.
        DM->FDTable1.updateSettings({{QStringLiteral("backpath"), folder}});
        runShowingProgress(ProgressBar1, [&](const CopyProgress& progress) {
            file = backupIntoFolder(*DM, folder, day, progress);
        });
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(100);
    } catch (const DbError& e) {
        failure = e.text();
    }
    if (!failure.isEmpty()) {
        ProgressBar1->hide();
        error(this, failure, QStringLiteral("出错了"));
        return;
    }
    info(this, QStringLiteral("数据已成功备份为〖%1〗文件！").arg(file));
    accept();
}

void Tfrmdatabackup::CancelBtnClick() { reject(); }

} // namespace zorvik
