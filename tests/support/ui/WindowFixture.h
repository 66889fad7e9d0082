#pragma once

#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "support/Fixture.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

namespace zorvik_test {

// The fixture with every message box and file dialog recorded instead of
// shown. Questions are answered with `answer`; file dialogs with `chosenPath`.
// Modal dialogs go to `onModal` (rejected when it is empty).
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
        zorvik::setModalHook([this](QDialog* d) {
            if (onModal)
                onModal(d);
            else
                d->reject();
        });
    }
    void TearDown() override
    {
        zorvik::setModalHook({});
        zorvik::setFileDialogHook({});
        zorvik::setMessageHook({});
        Fixture::TearDown();
    }
    zorvik::MessageRecord lastMessage() const { return messages.isEmpty() ? zorvik::MessageRecord{} : messages.last(); }

    // The texts of the messages so far, which are then forgotten.
    QStringList takeMessages()
    {
        QStringList out;
        for (const auto& r : messages)
            out << r.text;
        messages.clear();
        return out;
    }

    QList<zorvik::MessageRecord> messages;
    QList<zorvik::FileDialogRequest> dialogs;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString chosenPath;
    std::function<void(const zorvik::MessageRecord&)> onMessage;
    std::function<void(QDialog*)> onModal;
};

} // namespace zorvik_test
