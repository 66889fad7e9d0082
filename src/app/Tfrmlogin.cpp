/*
 * Prepares the first login: folders, pass phrase, then the database, whose operators fill the
 * list. FormShow waits for an opening still under way or opens the database itself, and done()
 * ends the program unless an operator was accepted.
 */
#include "app/Tfrmlogin.h"

#include "app/OperatorLogin.h"
#include "shared/TDM.h"
#include "shared/InstallSettings.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ProgramEnd.h"

#include <QLineEdit>

namespace zorvik {

Tfrmlogin::Tfrmlogin(QWidget* parent) : OperatorDialog(QStringLiteral("操作员登陆"), QStringLiteral("登陆(&L)"), parent)
{
    setObjectName(QStringLiteral("frmlogin"));
}

void Tfrmlogin::FormShow()
{
    QString err;
    if (!ensureProgramFolders(&err))
        error(this, err);
    // Set before the operators are listed, and even if the folders could not be made.
    CipherPassPhrase = InstallSettings::current().cipherPassPhrase;
    if (DM && DM->openPending()) {
        // The operators are listed once the database has opened; a failed
        // opening ends the program with its message.
        connect(&DM->opening, &OpeningSignal::ended, this, [this] {
            if (DM->connected())
                fillOperators();
        });
        PasswordEdt->setFocus();
        return;
    }
    if (DM && !DM->connected()) {
        QString openErr;
        if (DM->open(&openErr) != TDM::OpenResult::Ok) {
            error(this, openErr.isEmpty() ? QStringLiteral("没有找到数据库文件，请重新安装软件！") : openErr);
            return;
        }
    }
    OperatorDialog::FormShow();
}

void Tfrmlogin::done(int r)
{
    // The base class goes first; whether the login was accepted is read once it has finished.
    OperatorDialog::done(r);
    if (!loginAccepted())
        endProgram(0);
}

} // namespace zorvik
