#include "readers/ui/ReaderWindows.h"

#include "shared/ui/Messages.h"

namespace zorvik {

namespace {
void notInstalled(QWidget* parent) { info(parent, QStringLiteral("该功能尚未安装。")); }
} // namespace

void openReaderLoans(QWidget* parent, int /*page*/) { notInstalled(parent); }
void openReaderFines(QWidget* parent) { notInstalled(parent); }
void openReaderDeposit(QWidget* parent) { notInstalled(parent); }
void openReaderStatus(QWidget* parent) { notInstalled(parent); }
void openReaderEditor(QWidget* parent, QueryModel& /*list*/, int /*row*/) { notInstalled(parent); }

} // namespace zorvik
