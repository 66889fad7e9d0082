#pragma once

class QString;
class QWidget;

namespace zorvik {

class QueryModel;

// The windows the reader list opens that other tasks build. The opener has
// set HandoverKey and the flags.

// Tfrmviewreaderlentinfo on page 0 (books) or 1 (periodicals).
void openReaderLoans(QWidget* parent, int page);
// Tfrmviewreaderfakuaninfo.
void openReaderFines(QWidget* parent);
// Tfrmreader_yajin in grid mode (YajinFromReaderGrid 1).
void openReaderDeposit(QWidget* parent);
// Tfrmsetzhuangtai in grid mode (ZhuangtaiFromReaderGrid 1).
void openReaderStatus(QWidget* parent);
// Tfrmviewallreaderyajin limited to one reader's deposit movements
// (YajinOneReader 1, HandoverKey the number), from the deposit window.
void openReaderDepositHistory(QWidget* parent, const QString& readerNumber);
// Tfrmreadermanage_add: ReaderAddMode 1 adds to the list, 0 edits its row `row`.
void openReaderEditor(QWidget* parent, QueryModel& list, int row);

} // namespace zorvik
