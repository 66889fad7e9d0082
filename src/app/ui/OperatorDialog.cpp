/*
 * Asks for an operator and a password and closes as accepted once the two match. The first show
 * fills the list from the database and puts the cursor in the password field. Enter in that field
 * and the confirm button both lead to SureBtnClick, which waits for a database still opening,
 * checks the password and then sets the shared CurrentOperator. A failed check leaves the dialog
 * open for another try.
 */
#include "app/ui/OperatorDialog.h"

#include "app/OperatorLogin.h"
#include "shared/TDM.h"
#include "app/ui/PictureBand.h"
#include "shared/PasswordCipher.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

#include "shared/ui/FirstShow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

OperatorDialog::OperatorDialog(const QString& caption, const QString& okText, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    UserCmb = new QComboBox;
    UserCmb->setObjectName(QStringLiteral("UserCmb"));
    UserCmb->setEditable(false);
    PasswordEdt = new QLineEdit;
    PasswordEdt->setObjectName(QStringLiteral("PasswordEdt"));
    PasswordEdt->setEchoMode(QLineEdit::Password);
    LblHint = new QLabel(QStringLiteral("提示：如果您仍在使用初始密码，请登陆后尽快修改密码！"));
    LblHint->setObjectName(QStringLiteral("LblHint"));
    LblHint->setStyleSheet(QStringLiteral("color: red;"));
    LblHint->setWordWrap(true);

    SureBtn = new QPushButton(okText);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    BitBtn1 = new QPushButton(QStringLiteral("取消(&C)"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Without this QDialog could press one of the buttons on Enter by itself; Enter is left to the
    // filters installed below.
    for (QPushButton* b : {SureBtn, BitBtn1})
        b->setAutoDefault(false);
    layOutOperatorDialog(this, caption, QStringLiteral("操作员登陆"),
                         {QStringLiteral("操 作 员："), UserCmb, QStringLiteral("密    码："), PasswordEdt, LblHint},
                         SureBtn, BitBtn1);

    connect(SureBtn, &QPushButton::clicked, this, &OperatorDialog::SureBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &OperatorDialog::BitBtn1Click);
    onEnter(UserCmb, PasswordEdt);
    onEnter(PasswordEdt, [this] { SureBtnClick(); });
}

void OperatorDialog::fillOperators()
{
    UserCmb->clear();
    try {
        UserCmb->addItems(operatorNames(DM->FDCon1));
    } catch (const DbError& e) {
        // The names are read before any is added, so a failed read leaves the list empty, and
        // SureBtnClick then refuses the blank name like a wrong password.
        error(this, e.text());
    }
    if (UserCmb->count() > 0)
        UserCmb->setCurrentIndex(0);
}

void OperatorDialog::FormShow()
{
    fillOperators();
    PasswordEdt->setFocus();
}

void OperatorDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    if (firstShow(this))
        FormShow();
}

void OperatorDialog::SureBtnClick()
{
    // At start the database may still be opening: the check waits for it.
    if (DM && DM->openPending()) {
        // Enter in the password field calls this slot even while the button is disabled, so the
        // flag is what stops a second wait.
        if (waiting_)
            return;
        waiting_ = true;
        SureBtn->setEnabled(false);
        const bool opened = DM->waitForOpen();
        SureBtn->setEnabled(true);
        waiting_ = false;
        // The dialog may have been closed during the wait; going on would log an operator in from
        // a window already gone.
        if (!opened || !isVisible())
            return;
    }
    const QString name = trimBlanks(UserCmb->currentText());
    bool ok = false;
    try {
        // A blank name fails here without a query.
        ok = !name.isEmpty() && operatorPasswordMatches(DM->FDCon1, name, PasswordEdt->text(), CipherPassPhrase);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!ok) {
        warn(this, QStringLiteral("密码不正确，请重新输入！"), QStringLiteral("密码错误"));
        PasswordEdt->setFocus();
        PasswordEdt->selectAll();
        return;
    }
    // The shared state is set before accept(), so whoever resumes when the dialog closes already
    // finds the new operator.
    CurrentOperator = name;
    accepted_ = true;
    FromLockScreen = false;
    accept();
}

void OperatorDialog::BitBtn1Click() { reject(); }

void OperatorDialog::hideEvent(QHideEvent* e)
{
    if (DM)
        DM->FDQuery9.close();
    QDialog::hideEvent(e);
}

} // namespace zorvik
