#pragma once

#include "circulation/DeskLoans.h"
#include "circulation/ui/DeskBlocks.h"
#include "readers/ReaderChoice.h"
#include "readers/ui/ReaderPanel.h"

#include <QStringList>
#include <QTreeWidget>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

// The check list of the return and renewal desks: one checked row per open
// loan, an optional total row without a check box, grid lines, whole-row
// selection, and the popup "全选", "全清", "取消所有".
class LoanCheckList : public QTreeWidget {
    Q_OBJECT
public:
    LoanCheckList(const QStringList& columns, const QList<int>& widths, QWidget* parent);

    QAction* pop_select_all;
    QAction* pop_unselect_all;
    QAction* pop_delete_all;

    void addLoanRow(const QStringList& texts);
    void addTotalRow(const QStringList& texts);
    int loanRowCount() const;
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    QVector<int> checkedRows() const;

signals:
    // A check mark changed, by mouse or keyboard.
    void checksChanged();

private:
    int totalRow() const;
};

// The group "读者信息" of the return and renewal desks: the lending desks'
// block with icon buttons.
ReaderBlock makeDeskReaderBlock(QWidget* window, ReaderCaller caller);
// The red loan-count line Lblhackinfo.
QLabel* makeLoanCountLine(QWidget* parent);

// True when a lookup field holds something to look up.
bool holdsKey(const QString& text);

// Enter in Edtdzbh with nothing to look up for the caller (empty, or the idle
// text where that is not a key): the caller's prompt, the focus back there.
bool deskKeyPrompted(QWidget* window, ReaderCaller caller);

// The reader lookup both desks share: lookUpDeskReader, and a single match
// leaves the key field idle. Returns the current reader (Lbldzbh) afterwards,
// empty when none is shown or the lookup failed.
QString lookUpShownReader(QWidget* window, ReaderCaller caller, const QString& key);
// The reader the desk shows (Lbldzbh), trimmed.
QString deskReader(QWidget* window);
// The reader's open loans of the kind.
int loansOfKind(const ItemTables& t, const OpenLoans& open);

} // namespace zorvik
