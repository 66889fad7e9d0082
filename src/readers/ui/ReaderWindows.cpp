#include "readers/ui/ReaderWindows.h"

#include "readers/Tfrmreadermanage_add.h"
#include "readers/Tfrmviewreaderfakuaninfo.h"
#include "readers/Tfrmviewreaderlentinfo.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

namespace zorvik {

namespace {
void notInstalled(QWidget* parent) { info(parent, QStringLiteral("该功能尚未安装。")); }
} // namespace

void openReaderLoans(QWidget* parent, int page) { openReaderLoans(parent, HandoverKey, page); }
void openReaderFines(QWidget* parent) { openReaderFines(parent, HandoverKey); }
void openReaderDeposit(QWidget* parent) { notInstalled(parent); }
void openReaderStatus(QWidget* parent) { notInstalled(parent); }
void openReaderEditor(QWidget* parent, QueryModel& list, int row) { showReaderEditor(parent, list, row); }

} // namespace zorvik
