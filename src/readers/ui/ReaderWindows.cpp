/*
 * Forwards the reader list's requests to the windows that serve them; loans and fines pass on
 * HandoverKey as it stands at the call, so it must be set first.
 */
#include "readers/ui/ReaderWindows.h"

#include "readers/Tfrmreader_yajin.h"
#include "readers/Tfrmreadermanage_add.h"
#include "readers/Tfrmsetzhuangtai.h"
#include "readers/Tfrmviewreaderfakuaninfo.h"
#include "readers/Tfrmviewreaderlentinfo.h"
#include "shared/state.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/WindowOpeners.h"

namespace zorvik {

void openReaderLoans(QWidget* parent, int page) { openReaderLoans(parent, HandoverKey, page); }
void openReaderFines(QWidget* parent) { openReaderFines(parent, HandoverKey); }
void openReaderDeposit(QWidget* parent)
{
    // Lives on the stack, so it is destroyed as soon as runModal returns and nothing may keep a
    // pointer to it.
    Tfrmreader_yajin window(parent);
    runModal(&window);
}

void openReaderStatus(QWidget* parent)
{
    Tfrmsetzhuangtai window(parent);
    runModal(&window);
}

void openReaderDepositHistory(QWidget* parent, const QString& readerNumber)
{
    openWindow(opener::depositBrowseForReader, parent, readerNumber);
}
void openReaderEditor(QWidget* parent, QueryModel& list, int row) { showReaderEditor(parent, list, row); }

} // namespace zorvik
