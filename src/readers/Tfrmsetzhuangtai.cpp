/*
 * Sets a new status for one reader. The lookup of the base window fills the reader labels,
 * afterLookup shows the open loans and moves the focus to the action list, and BtnOKClick takes
 * the reader back out of the labels. It checks the step from the present status, asks the user and
 * writes the result in a transaction. Opened from the reader list, the lookup starts by itself
 * with HandoverKey, and a successful change refreshes that list and closes the window.
 */
#include "readers/Tfrmsetzhuangtai.h"

#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/Transactions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
}

// ZhuangtaiFromReaderGrid is read once, here, so it must be set before the window is constructed.
Tfrmsetzhuangtai::Tfrmsetzhuangtai(QWidget* parent)
    : ReaderAccountWindow(ReaderCaller::Zhuangtai, QStringLiteral("Tfrmsetzhuangtai"), QStringLiteral("读者状态设置"),
                          QString(), parent),
      fromGrid_(ZhuangtaiFromReaderGrid == 1)
{
    Cmbzhuangtai = new QComboBox(this);
    Cmbzhuangtai->setObjectName(QStringLiteral("Cmbzhuangtai"));
    Cmbzhuangtai->setMinimumWidth(140);
    setInput(QStringLiteral("设置读者状态为："), Cmbzhuangtai);
    fillActions();
}

void Tfrmsetzhuangtai::fillActions()
{
    Cmbzhuangtai->clear();
    Cmbzhuangtai->addItems(statusActions());
    // A filled combo box would otherwise preselect its first entry. Index -1 forces a deliberate
    // choice, and BtnOKClick treats it as no action chosen.
    Cmbzhuangtai->setCurrentIndex(-1);
}

void Tfrmsetzhuangtai::FormShow()
{
    ReaderAccountWindow::FormShow();
    if (fromGrid_) {
        Edtdzbh->setText(HandoverKey);
        ReaderLookup();
    }
}

void Tfrmsetzhuangtai::afterLookup()
{
    // The pick list left with Esc may leave no reader: no line then.
    showOpenLoans();
    Cmbzhuangtai->setFocus();
}

void Tfrmsetzhuangtai::BtnClearDzzlClick()
{
    fillActions();
    ReaderAccountWindow::BtnClearDzzlClick();
}

void Tfrmsetzhuangtai::BtnOKClick()
{
    // The name label doubles as the test for a found reader: empty means none.
    const QString name = label("Lbldzxm")->text();
    if (name.isEmpty()) {
        info(this, QStringLiteral("请先找到要设置状态的读者！"), kRemind);
        Edtdzbh->setFocus();
        return;
    }
    const QString action = Cmbzhuangtai->currentIndex() < 0 ? QString() : Cmbzhuangtai->currentText();
    if (action.isEmpty()) {
        info(this, QStringLiteral("请选择要设置的读者状态！"), kRemind);
        Cmbzhuangtai->setFocus();
        return;
    }
    // The chosen action is not itself the status to store: the transition yields either a refusal
    // text or the new status.
    const StatusTransition change = statusTransition(label("Lbldzzt")->text(), action);
    if (!change.refusal.isEmpty()) {
        info(this, change.refusal, kRemind);
        Cmbzhuangtai->setFocus();
        return;
    }
    if (!ask(this, QStringLiteral("确实要将读者〖") + name + QStringLiteral("〗的状态设置为【") + action + QStringLiteral("】吗？"),
             QStringLiteral("设置新读者状态？")))
        return;
    const QString number = label("Lbldzbh")->text();
    // A failed transaction leaves here, so the label keeps the old status and the window stays
    // open for another try.
    if (!runTransaction(this, DM->FDCon1, [&] { setReaderStatus(DM->FDCon1, number, change.status); }))
        return;
    // The next click takes its starting status from this label, so it must follow what was stored.
    label("Lbldzzt")->setText(change.status);
    if (fromGrid_)
        refreshReaderList();
    info(this, QStringLiteral("读者状态设置成功！"), kRemind);
    if (fromGrid_)
        accept();
}

} // namespace zorvik
