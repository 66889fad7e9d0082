/*
 * Replaces the live database by a chosen backup file and then ends the program, so that the next
 * start opens the restored data. BackBtnClick checks the file, asks, runs restoreDatabase under
 * the progress bar and calls finish(), which closes the dialog and leaves through the quit hook or
 * the application's exit. After an ordinary failure the dialog stays open; after DatabaseLost the
 * program ends as well.
 */
#include "app/Tfrmdatarestore.h"

#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"

#include <QCoreApplication>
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

namespace {
// Kept inside a function so that it is built at first use, before anything can be assigned to it;
// it starts empty.
std::function<void()>& quitHook()
{
    static std::function<void()> h;
    return h;
}
} // namespace

void Tfrmdatarestore::setQuitHook(std::function<void()> hook) { quitHook() = std::move(hook); }

Tfrmdatarestore::Tfrmdatarestore(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmdatarestore"));
    setWindowTitle(QStringLiteral("数据恢复"));

    const PathDialogControls c = makePathDialogControls(this, QStringLiteral("RestorePathEdt"), QStringLiteral("恢复(&R)"));
    RestorePathEdt = c.path;
    PathSearchBtn = c.pick;
    BackBtn = c.ok;
    CancelBtn = c.cancel;
    ProgressBar1 = c.progress;

    auto* caution = new QLabel(QStringLiteral("数据恢复是不可逆的，请谨慎操作！恢复前，软件将自动备份一次数据。"), this);
    caution->setWordWrap(true);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(RestorePathEdt, 1);
    pathRow->addWidget(PathSearchBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BackBtn);
    buttons->addWidget(CancelBtn);
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("请选择一个要恢复的数据库文件："), this));
    top->addLayout(pathRow);
    top->addWidget(caution);
    top->addWidget(ProgressBar1);
    top->addLayout(buttons);

    connect(PathSearchBtn, &QToolButton::clicked, this, &Tfrmdatarestore::PathSearchBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &Tfrmdatarestore::BackBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmdatarestore::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tfrmdatarestore::FormShow() { ProgressBar1->hide(); }

void Tfrmdatarestore::PathSearchBtnClick()
{
    // Opens in the default backup folder each time, whatever the field holds; an empty answer
    // leaves the field alone.
    const QString file = chooseOpenFile(this, QString(), defaultBackupFolder(),
                                        QStringLiteral("备份数据库文件 (*.mdb)"));
    if (!file.isEmpty())
        RestorePathEdt->setText(file);
}

void Tfrmdatarestore::BackBtnClick()
{
    const QString path = RestorePathEdt->text().trimmed();
    if (path.isEmpty()) {
        warn(this, QStringLiteral("选择要恢复的备份数据文件！"));
        RestorePathEdt->setFocus();
        return;
    }
    // Beyond the name, the file must be one of this system's databases under
    // this installation's password, and not the live database itself.
    if (!path.toUpper().contains(QStringLiteral("BAK"))
        || !isRestorableBackup(path, InstallSettings::current().databasePassword)) {
        // The name test ignores case, so bak passes as well as BAK. The rejected path stays in the
        // field to be corrected.
        showMessage(this, kInvalidBackupMessage, QStringLiteral("提示"), QMessageBox::Critical);
        RestorePathEdt->setFocus();
        return;
    }
    if (!ask(this, QStringLiteral("恢复数据将导致现在的数据文件被覆盖，确认吗？")))
        return;

    QString safety;
    QString failure;
    bool lost = false;
    try {
        // The restore hands its long step to this callback, which runs it under the progress bar.
        // The path returned is that of the backup made beforehand, shown in the success message.
        safety = restoreDatabase(*DM, path, today(), {}, [this](const LongStep& step) {
            runShowingProgress(ProgressBar1, step);
        });
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(100);
    } catch (const DatabaseLost& e) {
        failure = e.text();
        // Only this error sets lost, and the program then ends with code 1 once the message is
        // closed. Any other DbError leaves the dialog open for another try.
        lost = true;
    } catch (const DbError& e) {
        failure = e.text();
    }
    if (!failure.isEmpty()) {
        ProgressBar1->hide();
        error(this, failure, QStringLiteral("出错了"));
        if (lost)
            finish(1);
        return;
    }
    info(this, QStringLiteral("数据恢复成功！请重新登陆软件。。。为保证您的数据安全，软件在恢\r\r"
                              "复数据前已备份了一次数据，存放在：\r\r")
                   + safety);
    finish(0);
}

void Tfrmdatarestore::finish(int exitCode)
{
    // The dialog closes first, then the program ends. A hook takes the place of the exit and is
    // not given the code.
    accept();
    if (quitHook())
        quitHook()();
    else
        QCoreApplication::exit(exitCode);
}

} // namespace zorvik
