/*
 * Shows one deferred fine and collects it. The constructor fills the labels from the row the list
 * window passes in and keeps the id and the amount due; the deposit alone is read fresh from the
 * database. BtnSureClick checks amount and way, asks, and hands everything to collectFine. Only
 * after that succeeds does it fill collected_ and accept, so the caller may write collected() into
 * its row once the dialog is accepted. The event filter and keyPressEvent keep typed or scanned
 * keys from choosing a way or confirming by accident.
 */
#include "circulation/Tfrmfakuanmanage_fk.h"

#include "circulation/Fines.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/EditorFields.h"
#include "shared/ui/FieldScans.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zorvik {

namespace {

QString moneyText(const QVariant& v) { return centsText(storedCents(v)); }

QString dateText(const QVariant& v)
{
    // Takes the first ten characters, yyyy-MM-dd, so a value with a time behind the date still
    // parses. A null or unreadable value gives an empty label.
    const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

} // namespace

Tfrmfakuanmanage_fk::Tfrmfakuanmanage_fk(const QVariantMap& row, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmfakuanmanage_fk"));
    setWindowTitle(QStringLiteral("罚款"));
    auto* box = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int cell = 0;
    // Places caption and value as a pair, two pairs to a grid row: cell 5 lands in row 2, columns
    // 2 and 3. The order of the calls below is therefore the order on screen.
    const auto label = [&](const QString& caption, const char* name, bool emphasis = false) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        if (emphasis)
            l->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
        grid->addWidget(new QLabel(caption, this), cell / 2, (cell % 2) * 2);
        grid->addWidget(l, cell / 2, (cell % 2) * 2 + 1);
        ++cell;
        return l;
    };
    Lblreaderid = label(QStringLiteral("读者编号："), "Lblreaderid");
    Lbldzxm = label(QStringLiteral("读者姓名："), "Lbldzxm");
    Lbldzxb = label(QStringLiteral("性    别："), "Lbldzxb");
    Lbldzlb = label(QStringLiteral("读者类别："), "Lbldzlb");
    Lbldzbm = label(QStringLiteral("单位/部门："), "Lbldzbm");
    Lblsyyj = label(QStringLiteral("剩余押金："), "Lblsyyj", true);
    Lblzlid = label(QStringLiteral("资料编号："), "Lblzlid");
    Lblzlmc = label(QStringLiteral("资料名称："), "Lblzlmc");
    Lblisbn = label(QStringLiteral("ISBN(ISSN)："), "Lblisbn");
    Lblzllb = label(QStringLiteral("资料类别："), "Lblzllb");
    Lblprice = label(QStringLiteral("价    格："), "Lblprice");
    Lbljcrq = label(QStringLiteral("借出日期："), "Lbljcrq");
    Lblyhrq = label(QStringLiteral("应还日期："), "Lblyhrq");
    Lblshrq = label(QStringLiteral("实还日期："), "Lblshrq");
    Lblfkyy = label(QStringLiteral("罚款原因："), "Lblfkyy");
    Lblysfj = label(QStringLiteral("应收罚金："), "Lblysfj", true);
    // Rounds up to an even cell so that amount and way start a row of their own: the 16 labels
    // above leave it at 16, row 8, while a 17th would move it to 18, row 9.
    cell += cell % 2;
    Edtssfj = new QLineEdit(QStringLiteral("0.00"), this);
    Edtssfj->setObjectName(QStringLiteral("Edtssfj"));
    // An amount received, typed or pasted: a minus never gets in.
    Edtssfj->setValidator(amountValidator(Edtssfj, false));
    grid->addWidget(new QLabel(QStringLiteral("实收罚金："), this), cell / 2, 0);
    grid->addWidget(Edtssfj, cell / 2, 1);
    Cmbzffs = new QComboBox(this);
    Cmbzffs->setObjectName(QStringLiteral("Cmbzffs"));
    // The deferred way is not offered, because a fine collected here has to end as paid. No way is
    // preselected either, so the operator must choose one before BtnSureClick goes on.
    Cmbzffs->addItems({kFineFromDeposit, kFineCash});
    Cmbzffs->setCurrentIndex(-1);
    grid->addWidget(new QLabel(QStringLiteral("罚金支付："), this), cell / 2, 2);
    grid->addWidget(Cmbzffs, cell / 2, 3);
    box->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Enter in a field presses no button: a focused one only, by itself.
    BtnSure = dialogButton(this, QStringLiteral("BtnSure"), QStringLiteral("确定(&O)"));
    BtnExit = dialogButton(this, QStringLiteral("BtnExit"), QStringLiteral("关闭(&X)"));
    buttons->addWidget(BtnSure);
    buttons->addWidget(BtnExit);
    box->addLayout(buttons);
    connect(BtnSure, &QPushButton::clicked, this, &Tfrmfakuanmanage_fk::BtnSureClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    Edtssfj->installEventFilter(this);
    Cmbzffs->installEventFilter(this);
    // This window looks no reader up: a card or any other scan the amount
    // refuses is refused with a beep, the amount as it was.
    new FieldScans(Edtssfj, {});

    id_ = row.value(QStringLiteral("id")).toLongLong();
    // Held in whole cents, so 12.5 becomes 1250 and amounts are passed on without binary
    // fractions.
    dueCents_ = toCents(row.value(QStringLiteral("fkje")).toDouble());
    const auto text = [&row](const char* field) { return row.value(QLatin1String(field)).toString(); };
    Lblreaderid->setText(text("dzbh"));
    Lbldzxm->setText(text("dzxm"));
    Lbldzxb->setText(text("dzxb"));
    Lbldzlb->setText(text("dzlb"));
    Lbldzbm->setText(text("dzbm"));
    Lblzlid->setText(text("zlid"));
    Lblzlmc->setText(text("zlmc"));
    Lblisbn->setText(text("isbn_issn"));
    Lblzllb->setText(text("zllb"));
    Lblprice->setText(moneyText(row.value(QStringLiteral("price"))));
    Lbljcrq->setText(dateText(row.value(QStringLiteral("jcrq"))));
    Lblyhrq->setText(dateText(row.value(QStringLiteral("yhrq"))));
    Lblshrq->setText(dateText(row.value(QStringLiteral("shrq"))));
    Lblfkyy->setText(text("fkyy"));
    Lblysfj->setText(centsText(dueCents_));
    // The amount received starts as the amount due and may be changed before confirming.
    Edtssfj->setText(centsText(dueCents_));
    try {
        // The deposit as it stands now, not as the ledger loaded it.
        Lblsyyj->setText(moneyText(
            scalar(DM->FDCon1, QStringLiteral("select syyj from reader where dzbh=:d"), {{QStringLiteral("d"), text("dzbh")}})));
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

bool Tfrmfakuanmanage_fk::eventFilter(QObject* o, QEvent* e)
{
    if (o == Cmbzffs && e->type() == QEvent::KeyPress && wayBoxKey(static_cast<QKeyEvent*>(e)))
        return true;
    // The selection is queued until the line edit has handled the press itself; made at once, it
    // would be undone when the click sets the cursor.
    if (o == Edtssfj && e->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, Edtssfj, &QLineEdit::selectAll);
    else if (o == Edtssfj && leftForAnotherControl(e) && isVisible())
        amountFieldExit(this, Edtssfj, QStringLiteral("输入的不是货币型数据！请检查。"));
    return QDialog::eventFilter(o, e);
}

bool Tfrmfakuanmanage_fk::wayBoxKey(QKeyEvent* e)
{
    // Characters typed into the way box (a scan) choose no way; the Enter
    // after them is refused with a beep.
    if (isBareModifier(e) || !isFirstReceiver(Cmbzffs))
        return false;
    // A space as the first key is let through, since it opens the box's list; after other
    // characters it counts as part of the text. A scan of "A12" is swallowed key by key into
    // typedIntoWay_.
    if (isTypedText(e) && !(e->text() == QStringLiteral(" ") && typedIntoWay_.isEmpty())) {
        typedIntoWay_ += e->text();
        return true;
    }
    // The next key that is not text ends the run and empties the buffer. Enter after "A12" beeps
    // and goes no further; a second Enter, or an arrow key, finds nothing typed and passes on.
    const bool typed = !typedIntoWay_.isEmpty();
    typedIntoWay_.clear();
    if (typed && isEnterKey(e)) {
        beep();
        return true;
    }
    return false;
}

void Tfrmfakuanmanage_fk::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter in the amount moves on to the way box, and the focus change sends the amount through
    // the check in eventFilter.
    if (isEnterKey(e) && focusWidget() == Edtssfj) {
        Cmbzffs->setFocus(Qt::TabFocusReason);
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfrmfakuanmanage_fk::BtnSureClick()
{
    const QString amount = Edtssfj->text().trimmed();
    if (amount.isEmpty()) {
        info(this, QStringLiteral("请填写要收取的罚款金额！"), QStringLiteral("提醒"));
        Edtssfj->setFocus();
        return;
    }
    if (Cmbzffs->currentText().trimmed().isEmpty()) {
        info(this, QStringLiteral("请选择罚金支付方式！"), QStringLiteral("提醒"));
        Cmbzffs->setFocus();
        return;
    }
    qint64 cents = 0;
    // The text is parsed again here, as the check on leaving the field need not have run. "12.50"
    // gives 1250 cents; 0 is accepted, a negative amount is not.
    if (!parseCents(amount, &cents) || cents < 0) {
        refuseField(this, Edtssfj, QStringLiteral("输入的不是货币型数据！请检查。"), QMessageBox::Critical);
        return;
    }
    const QString way = Cmbzffs->currentText();
    if (!ask(this,
             QStringLiteral("确实要收取读者〖") + Lbldzxm->text() + QStringLiteral("〗的罚金【") + amount + QStringLiteral("】元吗？\r\r")
                 + QStringLiteral("罚金支付方式为：") + way + QStringLiteral("。"),
             QStringLiteral("收取罚金？")))
        return;
    const QString day = today().toString(Qt::ISODate);
    try {
        Hourglass wait;
        // Reader, item and reason are read back from the labels, so these must go on showing the
        // stored text with nothing added. The due and the received amount are both passed, as they
        // may differ.
        collectFine(DM->FDCon1, {id_, Lblreaderid->text(), Lblzlid->text(), Lblfkyy->text(), dueCents_, cents, way},
                    CurrentOperator, today());
    } catch (const DbError& e) {
        error(this, e.text());
        // The dialog stays open with its entries, and collected_ is not filled.
        return;
    }
    // Keyed by the list's field names, because Tfrmfakuanmanage writes the map straight into its
    // row. 1250 cents go back as 12.5, and the new fjzf takes the row out of the red.
    collected_ = {{QStringLiteral("fkje"), cents / 100.0},
                  {QStringLiteral("fjzf"), way},
                  {QStringLiteral("fkrq"), day},
                  {QStringLiteral("fkjsr"), CurrentOperator}};
    info(this, QStringLiteral("操作成功！"), QStringLiteral("提醒"));
    accept();
}

} // namespace zorvik
