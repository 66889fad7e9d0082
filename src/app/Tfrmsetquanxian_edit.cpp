/*
 * Asks for the old password once and the new one twice, then hands all three to changeOwnPassword
 * for the operator shown in the disabled name field. The click handler maps the returned
 * PasswordChange to a message and to the field that needs correcting. Only a completed change
 * accepts the dialog; a refusal or a database error leaves it open with the inputs kept.
 */
#include "app/Tfrmsetquanxian_edit.h"

#include "app/Operators.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {
QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}
} // namespace

Tfrmsetquanxian_edit::Tfrmsetquanxian_edit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetquanxian_edit"));
    setWindowTitle(QStringLiteral("修改操作员口令"));
    EdtName = new QLineEdit(this);
    EdtName->setObjectName(QStringLiteral("EdtName"));
    // Disabled because BtnOkClick reads the operator from this field; an editable name would let
    // the change aim at somebody else.
    EdtName->setEnabled(false);
    Edtoldpass = passwordEdit(this, "Edtoldpass");
    Edtnewpass1 = passwordEdit(this, "Edtnewpass1");
    Edtnewpass2 = passwordEdit(this, "Edtnewpass2");
    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Keeps Enter in a password field from pressing a button through QDialog, so it only walks
    // down the fields to the OK button.
    BtnOk->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操 作 员："), EdtName);
    form->addRow(QStringLiteral("旧 密 码："), Edtoldpass);
    form->addRow(QStringLiteral("新 密 码："), Edtnewpass1);
    form->addRow(QStringLiteral("确认密码："), Edtnewpass2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BitBtn2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    // Read once, at construction. A dialog object kept across a change of CurrentOperator would
    // still show and use the earlier name.
    EdtName->setText(CurrentOperator);

    connect(Edtoldpass, &QLineEdit::returnPressed, Edtnewpass1, qOverload<>(&QWidget::setFocus));
    connect(Edtnewpass1, &QLineEdit::returnPressed, Edtnewpass2, qOverload<>(&QWidget::setFocus));
    connect(Edtnewpass2, &QLineEdit::returnPressed, BtnOk, qOverload<>(&QWidget::setFocus));
    connect(BtnOk, &QPushButton::clicked, this, &Tfrmsetquanxian_edit::BtnOkClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmsetquanxian_edit::BtnOkClick()
{
    PasswordChange r;
    try {
        r = changeOwnPassword(DM->FDCon1, EdtName->text(), Edtoldpass->text(), Edtnewpass1->text(),
                              Edtnewpass2->text(), CipherPassPhrase);
    } catch (const DbError& e) {
        // No result exists after an exception, so the handler must return before the switch reads
        // r.
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    switch (r) {
    // An unknown operator gets the same message as a wrong old password, so the text does not tell
    // the two apart.
    case PasswordChange::WrongOldPassword:
    case PasswordChange::NoSuchOperator:
        warn(this, QStringLiteral("输入的旧密码错误，您无权修改！"), QStringLiteral("出错了"));
        Edtoldpass->setFocus();
        return;
    case PasswordChange::NewEmpty:
        info(this, QStringLiteral("请输入要修改的新密码！"));
        Edtnewpass1->setFocus();
        return;
    case PasswordChange::ConfirmEmpty:
        info(this, QStringLiteral("请输入确认密码！"));
        Edtnewpass2->setFocus();
        return;
    case PasswordChange::Mismatch:
        warn(this, QStringLiteral("两次输入的密码不一致！"));
        Edtnewpass1->setFocus();
        return;
    case PasswordChange::Done:
        info(this, QStringLiteral("操作员密码修改成功！请牢记新密码。"));
        accept();
        return;
    }
}

} // namespace zorvik
