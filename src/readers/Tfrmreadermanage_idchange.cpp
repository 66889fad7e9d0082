#include "readers/Tfrmreadermanage_idchange.h"

#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/ui/FieldScans.h"
#include "shared/ui/Messages.h"
#include "shared/ui/WorkWithBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");
}

Tfrmreadermanage_idchange::Tfrmreadermanage_idchange(QWidget* parent)
    : ReaderAccountWindow(ReaderCaller::IdChange, QStringLiteral("Tfrmreadermanage_idchange"),
                          QStringLiteral("读者编号更换"), QString(), parent)
{
    Edtnewdzbh = new QLineEdit(this);
    Edtnewdzbh->setObjectName(QStringLiteral("Edtnewdzbh"));
    QFont bold = Edtnewdzbh->font();
    bold.setBold(true);
    Edtnewdzbh->setFont(bold);
    setInput(QStringLiteral("新读者编号："), Edtnewdzbh);
    // A new number is typed, and kept as typed. A reader's card scanned
    // here, alone or after what was typed, cannot be a new number (numbers
    // are keys): it is the next reader, looked up as at the desks, and never
    // joins the field. Typed, a taken number is refused when confirmed.
    new FieldScans(Edtnewdzbh, [this](const QString& number) { lookUpScanned(number); }, true);
}

void Tfrmreadermanage_idchange::afterLookup()
{
    showOpenLoans();
    // Also when the pick list was left with Esc.
    Edtnewdzbh->setFocus();
}

bool Tfrmreadermanage_idchange::refused(NumberChange check, const QString& newNumber)
{
    if (check == NumberChange::Done)
        return false;
    showMessage(this, numberChangeText(check, newNumber), numberChangeTitle(check),
                check == NumberChange::Taken || check == NumberChange::Departed ? QMessageBox::Warning
                                                                         : QMessageBox::Information);
    Edtnewdzbh->setFocus();
    return true;
}

void Tfrmreadermanage_idchange::BtnOKClick()
{
    const QString oldNumber = label("Lbldzbh")->text();
    if (oldNumber.isEmpty()) {
        info(this, QStringLiteral("请先找到要更换编号的读者！"), kRemind);
        Edtdzbh->setFocus();
        return;
    }
    const QString newNumber = Edtnewdzbh->text().trimmed();
    try {
        if (refused(checkNewReaderNumber(DM->FDCon1, newNumber), newNumber))
            return;
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    const QString name = label("Lbldzxm")->text();
    if (!ask(this, QStringLiteral("确实要将读者〖") + name + QStringLiteral("〗的编号更换为【") + newNumber + QStringLiteral("】吗？"),
             QStringLiteral("更换新读者编号？")))
        return;
    NumberChange result = NumberChange::Done;
    try {
        // A reader with tens of thousands of loans takes seconds: the windows
        // paint meanwhile and the bar moves table by table.
        runWithBar(this, QStringLiteral("读者编号更换"), QStringLiteral("正在更换读者编号，请稍候……"),
                   readerNumberTables(), [&](const WorkStep& step) {
                       result = changeReaderNumber(DM->FDCon1, oldNumber, newNumber, step);
                   });
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (refused(result, newNumber))
        return;
    info(this, QStringLiteral("更换成功！读者〖") + name + QStringLiteral("〗的编号已更换为【") + newNumber + QStringLiteral("】。"),
         kRemind);
    BtnClearDzzlClick();
}

} // namespace zorvik
