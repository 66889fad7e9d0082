/*
 * Stands in for the user while the object lives: its hooks record messages, modal dialogs and
 * requests to end the program, and answer at once.
 */
#include "support/ui/UiRecorder.h"

#include "shared/ui/ModalRunner.h"
#include "shared/ui/ProgramEnd.h"

#include <QDialog>

using namespace zorvik;

namespace zorvik_test {

UiRecorder::UiRecorder()
{
    setMessageHook([this](const MessageRecord& r) {
        messages.push_back(r);
        // Only a box offering Yes takes a queued answer; others get Ok and leave the queue alone.
        if (r.buttons & QMessageBox::Yes) {
            if (answers.empty())
                return QMessageBox::Yes;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return QMessageBox::Ok;
    });
    setModalHook([this](QDialog* d) {
        // Keeps the part after the last "::", so names are compared without their namespace.
        dialogs << QString::fromLatin1(d->metaObject()->className()).section(QStringLiteral("::"), -1);
        if (onDialog)
            onDialog(d);
        else
            d->reject();
    });
    setProgramEndHook([this](int) { ++programEnds; });
}

UiRecorder::~UiRecorder()
{
    // The hooks capture this object, so they must not outlive it.
    setMessageHook({});
    setModalHook({});
    setProgramEndHook({});
}

QStringList UiRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace zorvik_test
