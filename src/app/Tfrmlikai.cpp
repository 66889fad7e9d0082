/*
 * Locks the program behind the current operator's password. FormShow puts in the operator's name
 * and shows the hint if the initial password is still in use; SureBtnClick checks the password,
 * sets unlocked_ and accepts. done() lets just that accepted close through and turns the others
 * into CloseBtnClick, which drops the database connection and ends the program.
 */
#include "app/Tfrmlikai.h"

#include "app/OperatorLogin.h"
#include "shared/TDM.h"
#include "app/ui/PictureBand.h"
#include "shared/InstallSettings.h"
#include "shared/PasswordCipher.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ProgramEnd.h"

#include "shared/ui/FirstShow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

Tfrmlikai::Tfrmlikai(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmlikai"));
    const QString caption = QStringLiteral("暂时离开，系统锁定...");
    setWindowTitle(caption);
    // No buttons in the title bar at all.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    EdtUserName = new QLineEdit;
    EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
    EdtUserName->setReadOnly(true);
    EdtPass = new QLineEdit;
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    EdtPass->setEchoMode(QLineEdit::Password);
    LblHint = new QLabel(QStringLiteral("提示：您仍在使用初始密码，请解锁后尽快修改密码！"));
    LblHint->setObjectName(QStringLiteral("LblHint"));
    LblHint->setStyleSheet(QStringLiteral("color: red;"));
    LblHint->setWordWrap(true);

    SureBtn = new QPushButton(QStringLiteral("确定(&O)"));
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CloseBtn = new QPushButton(QStringLiteral("关闭(&C)"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Enter in the password field is handled by onEnter below; an automatic default button would
    // react to the same key as well.
    for (QPushButton* b : {SureBtn, CloseBtn})
        b->setAutoDefault(false);
    layOutOperatorDialog(this, caption, QString(),
                         {QStringLiteral("操 作 员"), EdtUserName, QStringLiteral("密    码"), EdtPass, LblHint}, SureBtn,
                         CloseBtn);

    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlikai::SureBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &Tfrmlikai::CloseBtnClick);
    onEnter(EdtPass, [this] { SureBtnClick(); });
}

void Tfrmlikai::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void Tfrmlikai::FormShow()
{
    EdtUserName->setText(CurrentOperator);
    EdtUserName->setEnabled(false);
    bool initial = false;
    try {
        // Without DM, or when the query fails, initial stays false and the hint is hidden.
        initial = DM && operatorHasInitialPassword(DM->FDCon1, CurrentOperator, CipherPassPhrase,
                                                   InstallSettings::current().initialPassword);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    LblHint->setVisible(initial);
    EdtPass->setFocus();
}

void Tfrmlikai::SureBtnClick()
{
    bool ok = false;
    try {
        // A missing DM counts as a wrong password, and a database error returns early; either way
        // the screen stays locked.
        ok = DM && operatorPasswordMatches(DM->FDCon1, trimBlanks(EdtUserName->text()), EdtPass->text(), CipherPassPhrase);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!ok) {
        warn(this, QStringLiteral("请输入正确的登陆密码解除锁定！"), QStringLiteral("密码错误"));
        EdtPass->setFocus();
        EdtPass->selectAll();
        return;
    }
    FromLockScreen = true;
    // Must be set before accept(), which calls done(): without it done() would end the program
    // instead of unlocking.
    unlocked_ = true;
    accept();
}

void Tfrmlikai::CloseBtnClick()
{
    // A second call, as from another close while the program is ending, does nothing.
    if (ending_)
        return;
    ending_ = true;
    // Calls the base class directly, since this class's own done() would come back here and the
    // window would stay open.
    QDialog::done(QDialog::Rejected);
    if (DM)
        DM->disconnect();
    endProgram(0);
}

// Esc, Alt+F4 and the window manager all end here: without the password the
// only way out is the end of the program.
void Tfrmlikai::done(int r)
{
    // Both are needed: an accept without the flag also counts as closing.
    if (unlocked_ && r == QDialog::Accepted) {
        QDialog::done(r);
        return;
    }
    CloseBtnClick();
}

void Tfrmlikai::hideEvent(QHideEvent* e)
{
    if (DM)
        DM->FDQuery9.close();
    QDialog::hideEvent(e);
}

} // namespace zorvik
