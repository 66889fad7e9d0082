/*
 * Lists the operators from the pass table and lets the user add a new one or delete the selected
 * one. The first show fills the grid through one QueryModel, and adding or deleting reloads that
 * same model. The rules for names, passwords and deletable operators sit in addOperator,
 * canDeleteOperator and deleteOperator; the handlers here turn their results into messages and
 * focus moves. Database errors end in a message box inside each handler.
 */
#include "app/Tfrmsetquanxian_add.h"

#include "app/Operators.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/SimpleGrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zorvik {

Tfrmsetquanxian_add::Tfrmsetquanxian_add(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetquanxian_add"));
    setWindowTitle(QStringLiteral("添加或删除操作员"));
    UserEdt = new QLineEdit(this);
    UserEdt->setObjectName(QStringLiteral("UserEdt"));
    PassEdt = new QLineEdit(this);
    PassEdt->setObjectName(QStringLiteral("PassEdt"));
    PassEdt->setEchoMode(QLineEdit::Password);
    DBGrid1 = makeSimpleGrid(this, QStringLiteral("DBGrid1"));
    list_ = new QueryModel(&DM->FDCon1, this);
    AddBtn = new QPushButton(QStringLiteral("添加(&A)"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    DeleteBtn = new QPushButton(QStringLiteral("删除(&D)"), this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // QDialog lets Enter press an auto-default button. With that off, Enter in the name field only
    // moves on to the password, and from there to the add button.
    for (QPushButton* b : {AddBtn, DeleteBtn, CancelBtn})
        b->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员名："), UserEdt);
    form->addRow(QStringLiteral("登陆密码："), PassEdt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddBtn);
    buttons->addWidget(DeleteBtn);
    buttons->addWidget(CancelBtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(DBGrid1, 1);
    v->addLayout(buttons);
    resize(360, 420);

    connect(UserEdt, &QLineEdit::returnPressed, PassEdt, qOverload<>(&QWidget::setFocus));
    connect(PassEdt, &QLineEdit::returnPressed, AddBtn, qOverload<>(&QWidget::setFocus));
    connect(AddBtn, &QPushButton::clicked, this, &Tfrmsetquanxian_add::AddBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &Tfrmsetquanxian_add::DeleteBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmsetquanxian_add::openList()
{
    list_->setQuery(QStringLiteral("select id, czy from pass"), QStringLiteral("id"));
    list_->setCaptions({{QStringLiteral("czy"), QStringLiteral("操作员列表")}});
    DBGrid1->setModel(list_);
    // Column 0 is the id from the select, needed as the model's key but of no use on screen. It
    // can be hidden only once the model is set, as the view has no columns before that.
    DBGrid1->setColumnHidden(0, true);
    if (list_->rowCount() > 0)
        DBGrid1->selectRow(0);
}

void Tfrmsetquanxian_add::refreshList()
{
    try {
        list_->refresh();
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
    }
}

void Tfrmsetquanxian_add::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Shown again (raised, restored), it keeps what the operator ticked.
    if (!firstShow(this))
        return;
    // An exception must not leave an event handler, because Qt does not carry it through the event
    // loop.
    try {
        openList();
    } catch (const DbError& ex) {
        error(this, ex.text(), QStringLiteral("出错了"));
    }
}

void Tfrmsetquanxian_add::AddBtnClick()
{
    OperatorAdd r;
    try {
        r = addOperator(DM->FDCon1, UserEdt->text(), PassEdt->text(), CipherPassPhrase);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    // A refusal leaves both inputs as typed and puts the focus on the field to correct; only Done
    // clears them for the next operator.
    switch (r) {
    case OperatorAdd::NameEmpty:
        info(this, QStringLiteral("请填写操作员名！"));
        UserEdt->setFocus();
        return;
    case OperatorAdd::NameHasQuote:
        info(this, QStringLiteral("操作员名称中不能出现引号！"));
        UserEdt->setFocus();
        return;
    case OperatorAdd::PasswordEmpty:
        info(this, QStringLiteral("请填写该操作员的登陆密码！"));
        PassEdt->setFocus();
        return;
    case OperatorAdd::Duplicate:
        showMessage(this, QStringLiteral("操作员名称重复，请检查！"), QStringLiteral("提醒"), QMessageBox::Critical);
        UserEdt->setFocus();
        return;
    case OperatorAdd::Done:
        // Reloaded before the message, so the new name is already in the list behind it.
        refreshList();
        info(this, QStringLiteral("操作员添加成功！"));
        UserEdt->clear();
        PassEdt->clear();
        UserEdt->setFocus();
        return;
    }
}

void Tfrmsetquanxian_add::DeleteBtnClick()
{
    const QModelIndex cur = DBGrid1->currentIndex();
    // The model is inactive when the query in openList failed, so there may be no rows to read a
    // name from.
    if (!list_->isActive() || list_->rowCount() == 0) {
        info(this, QStringLiteral("表格内没有要删除的操作员！"));
        return;
    }
    // With no current cell the first row is taken; the question below names the operator before
    // anything is deleted.
    const int row = cur.isValid() ? cur.row() : 0;
    const QString name = list_->value(row, QStringLiteral("czy")).toString();
    switch (canDeleteOperator(name, CurrentOperator)) {
    case OperatorDelete::IsCurrentOperator:
        warn(this, QStringLiteral("不能删除当前登陆操作员！"));
        return;
    case OperatorDelete::IsSuperUser:
        warn(this, QStringLiteral("不能删除超级用户——系统管理员！"));
        return;
    default:
        break;
    }
    if (!ask(this, QStringLiteral("确实要删除操作员〖") + name + QStringLiteral("〗吗？")))
        return;
    try {
        deleteOperator(DM->FDCon1, name, CurrentOperator);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
    }
    // Reached after a failed delete too, so the grid shows what the table holds now.
    refreshList();
    // Keeps the selection near the deleted row. Deleting row 4 of 5 leaves rows 0 to 3, and min(4,
    // 3) selects row 3.
    if (list_->rowCount() > 0)
        DBGrid1->selectRow(std::min(row, list_->rowCount() - 1));
}

} // namespace zorvik
