#pragma once

#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"
#include "support/Fixture.h"

#include <QList>
#include <functional>

namespace zorvik_test {

// The fixture with every message box and file dialog recorded instead of
// shown. Questions are answered with `answer`; file dialogs with `chosenPath`.
class WindowFixture : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        zorvik::setMessageHook([this](const zorvik::MessageRecord& r) {
            messages << r;
            if (onMessage)
                onMessage(r);
            return r.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
        });
        zorvik::setFileDialogHook([this](const zorvik::FileDialogRequest& r) {
            dialogs << r;
            return chosenPath;
        });
    }
    void TearDown() override
    {
        zorvik::setFileDialogHook({});
        zorvik::setMessageHook({});
        Fixture::TearDown();
    }
    zorvik::MessageRecord lastMessage() const { return messages.isEmpty() ? zorvik::MessageRecord{} : messages.last(); }

    QList<zorvik::MessageRecord> messages;
    QList<zorvik::FileDialogRequest> dialogs;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString chosenPath;
    std::function<void(const zorvik::MessageRecord&)> onMessage;
};

} // namespace zorvik_test
