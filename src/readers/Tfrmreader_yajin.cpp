/*
 * Pays money into or out of a reader's deposit. The base window finds and shows the reader;
 * afterLookup() then moves the focus to the amount, and BtnOKClick() checks it, asks for
 * confirmation and changes the deposit in one transaction. The amount is handled in whole cents
 * from parsing to display, and its sign decides the direction. A window opened from the reader
 * list looks its reader up at once and closes after one payment, while one opened otherwise clears
 * itself for the next reader.
 */
#include "readers/Tfrmreader_yajin.h"

#include "readers/ui/ReaderWindows.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/EditorFields.h"
#include "shared/ui/FieldScans.h"
#include "shared/ui/Messages.h"
#include "shared/ui/RightCheck.h"
#include "shared/ui/Transactions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
}

// YajinFromReaderGrid is copied into fromGrid_ at construction, so the caller must set it
// beforehand; a later change of the global does not affect this window.
Tfrmreader_yajin::Tfrmreader_yajin(QWidget* parent)
    : ReaderAccountWindow(ReaderCaller::Yajin, QStringLiteral("Tfrmreader_yajin"), QStringLiteral("读者充退押金"),
                          readerKeyIdleText(), parent),
      fromGrid_(YajinFromReaderGrid == 1)
{
    Edtyajin = new QLineEdit(this);
    Edtyajin->setObjectName(QStringLiteral("Edtyajin"));
    // A signed amount, typed or pasted. A key it refuses (a letter, a seventh
    // whole digit) is no amount: a scanned reader's card whole looks that
    // reader up, anything else is refused with a beep.
    Edtyajin->setValidator(amountValidator(Edtyajin, true));
    auto* hint = new QLabel(QStringLiteral("提示：如果是退押金，请输入负数"), this);
    hint->setStyleSheet(QStringLiteral("color: blue"));
    setInput(QStringLiteral("本次充退金额："), Edtyajin, hint);
    BtnMoneyHistory = dialogButton(this, QStringLiteral("BtnMoneyHistory"), QStringLiteral("充退记录"));
    BtnMoneyHistory->setToolTip(QStringLiteral("查看读者的押金充退记录"));
    buttonRow()->insertWidget(1, BtnMoneyHistory);
    connect(BtnMoneyHistory, &QPushButton::clicked, this, &Tfrmreader_yajin::BtnMoneyHistoryClick);
    new FieldScans(Edtyajin, [this](const QString& number) { lookUpScanned(number); });
}

void Tfrmreader_yajin::FormShow()
{
    // The base window's own preparation comes first, so that it cannot undo the number and the
    // lookup result set below.
    ReaderAccountWindow::FormShow();
    if (fromGrid_) {
        Edtdzbh->setText(HandoverKey);
        ReaderLookup();
    }
}

void Tfrmreader_yajin::afterLookup() { Edtyajin->setFocus(); }

bool Tfrmreader_yajin::eventFilter(QObject* o, QEvent* e)
{
    if (o != Edtyajin)
        return ReaderAccountWindow::eventFilter(o, e);
    // The amount is checked when the focus moves to another control. The visibility test keeps the
    // message from appearing while the window is closing.
    if (leftForAnotherControl(e) && isVisible()) {
        qint64 cents = 0;
        const QString text = Edtyajin->text().trimmed();
        // An empty field may be left freely, for example to look for another reader; BtnOKClick()
        // is where an amount becomes compulsory.
        if (!text.isEmpty() && !parseCents(text, &cents)) {
            showMessage(this, QStringLiteral("输入的不是货币型数据格式！请检查。"), QStringLiteral("提示"),
                        QMessageBox::Critical);
            Edtyajin->setFocus();
        }
    }
    return ReaderAccountWindow::eventFilter(o, e);
}

void Tfrmreader_yajin::BtnOKClick()
{
    if (!readerShown()) {
        info(this, QStringLiteral("请先找到要充退押金的读者！"), kRemind);
        Edtdzbh->setFocus();
        return;
    }
    const QString amount = Edtyajin->text().trimmed();
    if (amount.isEmpty()) {
        info(this, QStringLiteral("请输入本次充退押金金额！"), kRemind);
        Edtyajin->setFocus();
        return;
    }
    qint64 cents = 0;
    // Parsed again here, because the check on leaving the field shows a message but does not stop
    // this method from running. An input of -50 gives -5000 cents, a refund of 50.
    if (!parseCents(amount, &cents)) {
        warn(this, QStringLiteral("输入的充值金额不是货币型数据！"), QStringLiteral("数据错误！"));
        Edtyajin->setFocus();
        return;
    }
    // Taken once, so the question, the booking and the closing message all speak of the same
    // reader.
    const AccountReader reader = shownReader();
    if (!ask(this,
             QStringLiteral("确实要给读者〖") + reader.dzxm + QStringLiteral("〗充退押金【") + centsText(cents) + QStringLiteral("】元吗？"),
             QStringLiteral("充退押金？")))
        return;
    // runTransaction() reports only success or failure, so the new balance comes out through the
    // captured variable. It is the value changeDeposit() returned, not a sum worked out from what
    // the window shows.
    qint64 balance = 0;
    if (!runTransaction(this, DM->FDCon1,
                        [&] { balance = changeDeposit(DM->FDCon1, reader, cents, CurrentOperator, today()); }))
        return;
    // The list is refreshed before the message, so it already shows the new deposit while the
    // message is open.
    if (fromGrid_)
        refreshReaderList();
    info(this,
         QStringLiteral("操作成功！读者【") + reader.dzxm + QStringLiteral("】目前的押金为“") + centsText(balance)
             + QStringLiteral("”元。"),
         kRemind);
    if (fromGrid_)
        accept();
    else
        BtnClearDzzlClick();
}

void Tfrmreader_yajin::BtnMoneyHistoryClick()
{
    if (label("Lbldzxm")->text().isEmpty()) {
        info(this, QStringLiteral("没有要查询押金充退历史记录的读者！请先查找到该读者。"), kRemind);
        resetKey();
        return;
    }
    if (!checkRight(this, QStringLiteral("view_reader_yajin")))
        return;
    const QString number = label("Lbldzbh")->text();
    qint64 movements = 0;
    try {
        // Counted first, so that a reader without movements gets a message instead of an empty
        // history window.
        movements = scalar(DM->FDCon1, QStringLiteral("select count(*) from chongzhi where dzbh=:n"),
                           {{QStringLiteral("n"), number}})
                        .toLongLong();
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (movements == 0) {
        info(this, QStringLiteral("没有该读者的押金充退历史记录！"), kRemind);
        Edtdzbh->setFocus();
        return;
    }
    // Both globals are set before the history window opens, so they already describe this one
    // reader when it starts.
    YajinOneReader = 1;
    HandoverKey = number;
    openReaderDepositHistory(this, number);
}

} // namespace zorvik
