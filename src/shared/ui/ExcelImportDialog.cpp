/*
 * Runs a spreadsheet import from a dialog and keeps the window painted while the work blocks the
 * interface thread. Choosing a file counts its rows, and confirming passes the path to runImport,
 * which reports back through stage, progress and tick. Those callbacks reach keepResponsive, which
 * processes pending events at most about every 20 ms. Because events run in the middle of the
 * work, busy_ must be set before it starts and cleared after it; the buttons, keys and close
 * requests all depend on it.
 */
#include "shared/ui/ExcelImportDialog.h"

#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DesktopOpen.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kProgressText = QStringLiteral("导入进度：");
} // namespace

// The member is held by reference and read again at each import and template opening, so it must
// outlive the dialog. The observer base is private, but the class can still pass itself to
// runImport.
ExcelImportDialog::ExcelImportDialog(QWidget* parent, const ImportMember& member, std::function<void()> listShow)
    : QDialog(parent), member_(member), listShow_(std::move(listShow))
{
    setObjectName(member.objectName);
    setWindowTitle(member.windowTitle);

    Edtexcelpath = new QLineEdit(this);
    Edtexcelpath->setObjectName(QStringLiteral("Edtexcelpath"));
    makeChosenPathField(Edtexcelpath);
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn1->setToolTip(QStringLiteral("查找准备要导入数据的外部EXCEL文件"));
    Lblhint_1 = new QLabel(QStringLiteral("共有数据(条)："), this);
    Lblhint_1->setObjectName(QStringLiteral("Lblhint_1"));
    Lblcount = new QLabel(QStringLiteral("0"), this);
    Lblcount->setObjectName(QStringLiteral("Lblcount"));
    Lblhint = new QLabel(kProgressText, this);
    Lblhint->setObjectName(QStringLiteral("Lblhint"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Btnok = dialogButton(this, QStringLiteral("Btnok"), QStringLiteral("确定(&O)"));
    BtnOpen = dialogButton(this, QStringLiteral("BtnOpen"), QStringLiteral("打开模板(&E)"));
    BtnOpen->setToolTip(QStringLiteral("打开例子模板文件"));
    Btnexit = dialogButton(this, QStringLiteral("Btnexit"), QStringLiteral("退出(&X)"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Edtexcelpath, 1);
    fileRow->addWidget(BitBtn1);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(Lblhint_1);
    countRow->addWidget(Lblcount);
    countRow->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("提示：数据须存放在Excel的工作表1(即Sheet1)中"), this);
    hint->setStyleSheet(QStringLiteral("color: #c00000;"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btnok);
    buttons->addWidget(BtnOpen);
    buttons->addWidget(Btnexit);

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("外部Excel数据文件位置："), this));
    root->addLayout(fileRow);
    root->addWidget(hint);
    root->addLayout(countRow);
    root->addSpacing(6);
    root->addWidget(Lblhint);
    root->addWidget(ProgressBar1);
    root->addSpacing(6);
    root->addLayout(buttons);
    setFixedSize(480, 250);

    connect(BitBtn1, &QToolButton::clicked, this, &ExcelImportDialog::BitBtn1Click);
    connect(BtnOpen, &QPushButton::clicked, this, &ExcelImportDialog::BtnOpenClick);
    connect(Btnok, &QPushButton::clicked, this, &ExcelImportDialog::BtnokClick);
    connect(Btnexit, &QPushButton::clicked, this, &ExcelImportDialog::BtnexitClick);
    // Called once from the constructor, so the count labels are hidden before the window first
    // appears.
    FormShow();
}

void ExcelImportDialog::FormShow()
{
    Lblhint_1->hide();
    Lblcount->hide();
}

void ExcelImportDialog::BitBtn1Click()
{
    const QString path = chooseOpenFile(this, QStringLiteral("请选择相应的Excel文件"), QString(),
                                        QStringLiteral("Excel文件 (*.xls *.xlsx);;Excel文件 (*.xls);;Excel文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    Edtexcelpath->setText(path);
    resetProgress(); // a full bar belongs to the file imported before
    QString why;
    // A negative count means failure, with the reason in why. Zero is a valid count and is shown.
    int rows = -1;
    {
        setBusy(true);
        Hourglass wait;
        // The callback lets the window repaint while a long sheet is being counted. It does not
        // force an event round, so frequent calls cost little.
        rows = countSheetRows(path.trimmed(), &why, [this] { keepResponsive(false); });
        setBusy(false);
    }
    if (rows < 0) {
        error(this, why);
        return;
    }
    Lblcount->setText(QString::number(rows));
    Lblhint_1->show();
    Lblcount->show();
}

void ExcelImportDialog::BtnOpenClick()
{
    // The member names its template file, and programPath turns that name into the path to open.
    const QString path = programPath(member_.templateFile);
    bool opened = false;
    {
        Hourglass wait;
        // The existence test comes first, so a missing file never reaches the desktop. Both
        // failures end in the same message, which names the path.
        opened = QFileInfo::exists(path) && openWithDesktop(QUrl::fromLocalFile(path));
    }
    if (!opened)
        error(this, QStringLiteral("无法打开模板文件“%1”。").arg(QDir::toNativeSeparators(path)));
}

void ExcelImportDialog::BtnokClick()
{
    const QString path = Edtexcelpath->text().trimmed();
    if (path.isEmpty()) {
        info(this, QStringLiteral("请选择要导入数据的外部EXCEL文件！"), QStringLiteral("提醒"));
        Edtexcelpath->setFocus();
        return;
    }
    ImportResult r;
    {
        // The inner block ends the busy state and the wait cursor's scope before any message box
        // opens, so the dialog takes input again by then.
        setBusy(true);
        Hourglass wait;
        r = runImport(DM->FDCon1, member_, path, this);
        setBusy(false);
    }
    switch (r.outcome) {
    case ImportResult::EmptySheet:
        // An empty sheet ends the run without a message from this dialog, and the chosen path
        // stays for another try.
        return;
    case ImportResult::RowRefused:
        // Set before the warning opens, so the hint can be read behind it. It stays until the next
        // import reaches stage(). The path is kept, so the same file can be corrected and imported
        // again.
        Lblhint->setText(QStringLiteral("准备导入的数据不正确，请检查..."));
        resetProgress();
        warn(this, r.message);
        return;
    case ImportResult::MissingCaption:
        resetProgress();
        warn(this, r.message);
        return;
    case ImportResult::Unreadable:
    case ImportResult::Failed:
        resetProgress();
        error(this, r.message);
        return;
    case ImportResult::Imported:
        break;
    }
    // Every row is in: the bar says so, also when the last rows came too
    // fast to be painted, until the next file.
    ProgressBar1->setValue(ProgressBar1->maximum());
    info(this, r.successText(), QStringLiteral("提醒"));
    Lblhint_1->hide();
    Lblcount->setText(QStringLiteral("0"));
    Lblcount->hide();
    // Emptying the path means another click on the button asks for a file instead of importing the
    // same one twice.
    Edtexcelpath->clear();
    // The callback may be empty. It comes last, when the dialog is already back in its starting
    // state apart from the full bar.
    if (listShow_)
        listShow_();
}

void ExcelImportDialog::BtnexitClick() { close(); }

void ExcelImportDialog::keyPressEvent(QKeyEvent* e)
{
    // Keys are swallowed during the work, so neither Esc nor Enter gets through to the dialog
    // while events are processed between rows.
    if (busy_) {
        e->accept();
        return;
    }
    if (!handleDialogKey(this, e, false))
        QDialog::keyPressEvent(e);
}

void ExcelImportDialog::closeEvent(QCloseEvent* e)
{
    // The window's own close button does not depend on the disabled buttons, so the close request
    // has to be refused here as well.
    if (busy_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void ExcelImportDialog::reject()
{
    // Esc arrives here through handleDialogKey. Without the check, a reject during the import
    // would hide the dialog while runImport still reports to it.
    if (!busy_)
        QDialog::reject();
}

void ExcelImportDialog::stage(Stage s, int rows)
{
    Lblhint->setText(s == Checking ? QStringLiteral("正在检查要导入数据的完整性，请耐心等待...") : kProgressText);
    // A range of 0 to 0 would make Qt show an endless busy bar, so a stage without rows gets a
    // maximum of 1.
    ProgressBar1->setRange(0, qMax(rows, 1));
    ProgressBar1->setValue(0);
    // Forced, so the new text and the emptied bar are painted even if events were processed less
    // than 20 ms ago.
    keepResponsive(true);
}

void ExcelImportDialog::progress(int done)
{
    // Painting the bar at every row would cost more than the import.
    if (!rowHook_ && sinceEvents_.isValid() && sinceEvents_.elapsed() < 20)
        return;
    ProgressBar1->setValue(done);
    if (rowHook_)
        rowHook_();
    keepResponsive(false);
}

void ExcelImportDialog::tick() { keepResponsive(false); }

// The window repaints and takes input between rows, often enough to stay
// responsive and seldom enough to cost little.
void ExcelImportDialog::keepResponsive(bool force)
{
    if (!force && sinceEvents_.isValid() && sinceEvents_.elapsed() < 20)
        return;
    // Handlers may run inside this call, which is why busy_ has to be set already. The timer
    // restarts afterwards, so the time spent on events does not count towards the next 20 ms.
    QApplication::processEvents();
    sinceEvents_.start();
}

void ExcelImportDialog::setBusy(bool on)
{
    busy_ = on;
    for (QWidget* w : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(Btnok),
                       static_cast<QWidget*>(BtnOpen), static_cast<QWidget*>(Btnexit)})
        w->setEnabled(!on);
    // With the timer invalid, the first report of the next run processes events at once instead of
    // waiting out an interval left from the last one.
    sinceEvents_.invalidate();
}

void ExcelImportDialog::resetProgress() { ProgressBar1->setValue(0); }

} // namespace zorvik
