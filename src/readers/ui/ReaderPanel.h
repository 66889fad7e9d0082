#pragma once

#include "readers/ReaderChoice.h"

#include <QWidget>

class QHBoxLayout;
class QLineEdit;

namespace zorvik {

class PhotoBox;

// How a caller window plugs into the reader choosers.
//
// 1. While it is open the window registers itself:
//      registerReaderCaller(ReaderCaller::LentBook, this);   // on creation
//      unregisterReaderCaller(ReaderCaller::LentBook, this); // in its destructor
//    The choosers write only into the registered window of the caller whose
//    flag is set; with none registered they write nothing.
// 2. It carries a ReaderPanel (the labels, the photo and Edtdzbh), and the
//    controls its row of readerCallers() names, found by objectName anywhere
//    in the window:
//      lending desks: Edtsearchbookid / Edtsearchqikanid, LV1 (QTreeWidget,
//        column 5 "应还日期");
//      loss forms: Edtsearchbookid / Edtsearchqikanid, Lbltsbh / Lblqkbh,
//        Lblprice, Lblfkje (QLabel), Cmbzffs, BtnLostBook / BtnLostQikan;
//      deposit: Edtyajin; status: Cmbzhuangtai; number change: Edtnewdzbh;
//      card return: Edtyajin (QLineEdit), BtnOK.
//    A missing control is skipped.
// 3. Enter in Edtdzbh runs ReaderKeyLookup(this, caller); the search button
//    sets the caller's ReaderSelectFor flag and shows Tfrmreadersearch_select.
//    Both then go on with the window's own work, reading Lbldzbh.
void registerReaderCaller(ReaderCaller caller, QWidget* window);
// Unregisters the window if it is the registered one.
void unregisterReaderCaller(ReaderCaller caller, QWidget* window);
QWidget* readerCallerWindow(ReaderCaller caller);

// The reader block of a caller: Lbldzbh, Lbldzxm, Lblsex, Lbldzzt, Lbldzlx,
// Lblphone, Lbldwbm, Lblregdate, Lblljjs, Lblcqcs, Lblyjje, Lblzhyw, the photo
// Image1 with Lblpichint, the key field Edtdzbh; Lbllimit_bs at book and
// periodical callers; Lblbcjs, Lblhackinfo and the hidden Lblts_wh, Lblqk_wh
// at the account callers. A double click on the photo enlarges it.
class ReaderPanel : public QWidget {
    Q_OBJECT
public:
    ReaderPanel(ReaderCaller caller, QWidget* parent);

    QLineEdit* keyField() const { return key_; }
    // The row of the key field: the window adds its buttons to it.
    QHBoxLayout* keyRow() const { return keyRow_; }
    PhotoBox* photo() const { return photo_; }
    ReaderCaller caller() const { return caller_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    ReaderCaller caller_;
    QLineEdit* key_;
    QHBoxLayout* keyRow_;
    PhotoBox* photo_;
};

QString readerKeyIdleText();

// The panel of the window filled from the reader: the common labels and the
// photo, with Lbllimit_bs (book and periodical callers) or Lblbcjs (account
// callers). Lblpichint is hidden by a picture and never shown again here.
void fillReaderPanel(QWidget* window, ReaderCaller caller, const ChosenReader& reader);
// The panel of the window filled again from the stored row of the reader it
// shows (Lbldzbh), so that what a change wrote there (total loans, overdue
// count, deposit, last loan) is what it shows. No reader shown, or one gone
// since: nothing changes. Throws DbError.
void refreshReaderPanel(QWidget* window, ReaderCaller caller);
// Empties the panel: labels, photo (Lblpichint shown), loan counts "0".
void clearReaderPanel(QWidget* window);
// Double click on the photo: the viewer, or the caller's message without one.
void showReaderPhoto(QWidget* window, ReaderCaller caller);

enum class ReaderChooserKind { Search, Pick };
// What a chooser's confirmation does: for the caller whose flag of that
// chooser is set, write the reader into its registered window and run the
// follow-up. False only when a lending desk refuses the reader (nothing
// written, the flag kept): the pick list one not "正常", either chooser one
// whose category is gone. messageParent shows the refusal.
bool writeChosenReader(ReaderChooserKind kind, const ChosenReader& reader, QWidget* messageParent);

enum class ReaderLookupResult {
    Prompted, // no key typed: the window's prompt was shown
    NoMatch,  // the window's message was shown and its panel cleared
    One,      // the panel shows the reader
    Refused,  // a lending desk refused the one reader (category gone): said, panel cleared
    Several,  // the pick list was shown (it may have written a reader)
    Failed,   // a database error was shown
};
// The key lookup of a caller window on the trimmed text of its Edtdzbh.
ReaderLookupResult ReaderKeyLookup(QWidget* window, ReaderCaller caller);
// The same lookup on a given key (a desk looking up the reader of a loan).
ReaderLookupResult ReaderKeyLookup(QWidget* window, ReaderCaller caller, const QString& key);

} // namespace zorvik
