/*
 * Takes a reader's card back: the balance found by the lookup becomes the refund, the amount and
 * the open loans are checked, the operator confirms, and returnCard runs inside one transaction.
 * Loans are tested twice, first from the counts on the window and then from what returnCard
 * reports. A refusal leaves the reader shown; only success clears the window.
 */
#include "readers/Tfrmreadermanage_tuika.h"

#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/Transactions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
const QString kAllGone = QStringLiteral("退卡后该读者所有相关资料将被删除！");
}

Tfrmreadermanage_tuika::Tfrmreadermanage_tuika(QWidget* parent)
    : ReaderAccountWindow(ReaderCaller::Tuika, QStringLiteral("Tfrmreadermanage_tuika"), QStringLiteral("读者退卡"),
                          QString(), parent)
{
    Edtyajin = new QLineEdit(this);
    Edtyajin->setObjectName(QStringLiteral("Edtyajin"));
    // The amount is not typed: afterLookup copies the reader's whole balance here, and BtnOKClick
    // reads it back from this field.
    Edtyajin->setReadOnly(true);
    setInput(QStringLiteral("退还押金："), Edtyajin);
}

void Tfrmreadermanage_tuika::afterLookup()
{
    if (!readerShown())
        return;
    Edtyajin->setText(label("Lblyjje")->text());
    showOpenLoans();
    BtnOK->setFocus();
}

void Tfrmreadermanage_tuika::BtnOKClick()
{
    if (!readerShown()) {
        info(this, QStringLiteral("请先找到要退卡的读者！"), kRemind);
        Edtdzbh->setFocus();
        return;
    }
    CardReturn card{shownReader(), 0, Edtyajin->text().trimmed()};
    if (card.amountText.isEmpty() || !parseCents(card.amountText, &card.amountCents)) {
        info(this, QStringLiteral("请输入本次要退还的押金！"), kRemind);
        Edtyajin->setFocus();
        return;
    }
    const QString name = card.reader.dzxm;
    // The sign of the amount picks the wording: above zero a refund, below zero a payment due from
    // the reader, and at zero the question names no money.
    QString question = QStringLiteral("确定要给读者〖") + name + QStringLiteral("〗退卡吗？");
    if (card.amountCents > 0)
        question += QStringLiteral("退还押金【") + card.amountText + QStringLiteral("】元，");
    else if (card.amountCents < 0)
        question += QStringLiteral("该读者押金为负，请补交押金【") + card.amountText + QStringLiteral("】元，");
    question += QStringLiteral("\r\r") + kAllGone;
    // These are the counts already on the window, so a reader known to hold a loan is refused
    // before the operator is asked to confirm.
    const OpenLoans shown{label("Lblts_wh")->text().toInt(), label("Lblqk_wh")->text().toInt()};
    const QString refusal = openLoanRefusal(card.reader.dzbh, name, shown);
    if (!refusal.isEmpty()) {
        warn(this, refusal, kRemind);
        return;
    }
    if (!ask(this, question, QStringLiteral("读者退卡")))
        return;
    OpenLoans open;
    if (!runTransaction(this, DM->FDCon1, [&] { open = returnCard(DM->FDCon1, card, CurrentOperator, today()); }))
        return;
    if (open.books > 0 || open.qikan > 0) {
        // Lent meanwhile: the same refusal, and the counts as they are now.
        showOpenLoans();
        warn(this, openLoanRefusal(card.reader.dzbh, name, open), kRemind);
        return;
    }
    info(this, QStringLiteral("退卡成功！读者【") + name + QStringLiteral("】的所有相关资料全部删除！"), kRemind);
    BtnClearDzzlClick();
}

} // namespace zorvik
