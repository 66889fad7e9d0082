/*
 * Shared pieces for desks that work on a reader's open loans: a check list, a reader block, and
 * helpers around the key field Edtdzbh and the label Lbldzbh. The list keeps its loans as tree
 * items, with an optional total row at the end that the row count and the check functions leave
 * out. The helpers find the desk's widgets by object name, so a window needs those names, and a
 * missing widget reads as empty text.
 */
#include "circulation/ui/LoanDeskParts.h"

#include "circulation/ui/DeskBlocks.h"

#include "shared/db/Database.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportList.h"

#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace zorvik {

namespace {
// Set on the total row alone; totalRow recognises it by this.
const int kTotalMark = Qt::UserRole + 1;
} // namespace

LoanCheckList::LoanCheckList(const QStringList& columns, const QList<int>& widths, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("LV1"));
    makeReportList(this);
    setToolTip(QStringLiteral("单击鼠标右键,弹出高级菜单"));
    setHeaderLabels(columns);
    setMinimumWidth(fitDeskColumns(this, widths));
    header()->setStretchLastSection(false);

    auto* menu = new QMenu(this);
    pop_select_all = menu->addAction(QStringLiteral("全选"));
    pop_select_all->setObjectName(QStringLiteral("pop_select_all"));
    pop_unselect_all = menu->addAction(QStringLiteral("全清"));
    pop_unselect_all->setObjectName(QStringLiteral("pop_unselect_all"));
    menu->addSeparator();
    pop_delete_all = menu->addAction(QStringLiteral("取消所有"));
    pop_delete_all->setObjectName(QStringLiteral("pop_delete_all"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(viewport()->mapToGlobal(at)); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        // Text changes in other columns raise itemChanged too, but the check marks sit in column
        // 0.
        if (column == 0)
            emit checksChanged();
    });
}

// The blocker keeps the new check mark from emitting checksChanged, so a caller that shows sums
// must refresh them after filling the list.
void LoanCheckList::addLoanRow(const QStringList& texts)
{
    const QSignalBlocker quiet(this);
    auto* item = new QTreeWidgetItem(this, texts);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
}

// Has to be added after the loan rows, because totalRow looks at the last row alone. Without a
// check state the row gets no box.
void LoanCheckList::addTotalRow(const QStringList& texts)
{
    const QSignalBlocker quiet(this);
    auto* item = new QTreeWidgetItem(this, texts);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(0, kTotalMark, true);
    QFont bold = item->font(0);
    bold.setBold(true);
    for (int i = 0; i < columnCount(); ++i)
        item->setFont(i, bold);
}

// With 3 loans and a total row, n is 4 and the result is 3; without a total row, or on an empty
// list, it is -1.
int LoanCheckList::totalRow() const
{
    const int n = topLevelItemCount();
    return n > 0 && topLevelItem(n - 1)->data(0, kTotalMark).toBool() ? n - 1 : -1;
}

int LoanCheckList::loanRowCount() const
{
    const int total = totalRow();
    return total < 0 ? topLevelItemCount() : total;
}

bool LoanCheckList::isChecked(int row) const
{
    return row >= 0 && row < loanRowCount() && topLevelItem(row)->checkState(0) == Qt::Checked;
}

// Signals are not blocked here, so a real change emits checksChanged; the total row and numbers
// out of range are ignored.
void LoanCheckList::setChecked(int row, bool checked)
{
    if (row >= 0 && row < loanRowCount())
        topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QVector<int> LoanCheckList::checkedRows() const
{
    QVector<int> rows;
    for (int i = 0; i < loanRowCount(); ++i)
        if (isChecked(i))
            rows << i;
    return rows;
}

ReaderBlock makeDeskReaderBlock(QWidget* window, ReaderCaller caller)
{
    // The lending desks' block, with icons in place of the button captions.
    ReaderBlock b = makeReaderBlock(window, caller, QStringLiteral("清掉当前续借资料"));
    b.search->setText(QString());
    b.search->setIcon(window->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b.clear->setText(QString());
    b.clear->setIcon(window->style()->standardIcon(QStyle::SP_DialogResetButton));
    return b;
}

QLabel* makeLoanCountLine(QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("Lblhackinfo"));
    line->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    return line;
}

bool holdsKey(const QString& text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t != readerKeyIdleText();
}

bool deskKeyPrompted(QWidget* window, ReaderCaller caller)
{
    const ReaderCallerInfo& c = readerCaller(caller);
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("Edtdzbh"));
    const QString key = field ? field->text().trimmed() : QString();
    // Empty text leads to the prompt for every caller; the idle text does so unless the caller's
    // idleIsKey makes it a valid key. A missing field counts as empty.
    if (!key.isEmpty() && (key != readerKeyIdleText() || c.idleIsKey))
        return false;
    info(window, c.emptyPrompt, QStringLiteral("提醒"));
    if (field)
        field->setFocus(Qt::OtherFocusReason);
    return true;
}

QString deskReader(QWidget* window)
{
    auto* label = window->findChild<QLabel*>(QStringLiteral("Lbldzbh"));
    return label ? label->text().trimmed() : QString();
}

QString lookUpShownReader(QWidget* window, ReaderCaller caller, const QString& key)
{
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("Edtdzbh"));
    switch (lookUpDeskReader(window, caller, key)) {
    // Empty even if an earlier reader is still on the panel, so the caller does not go on with the
    // wrong one.
    case ReaderLookupResult::NoMatch:
    case ReaderLookupResult::Refused:
    case ReaderLookupResult::Prompted:
    case ReaderLookupResult::Failed:
        return QString();
    case ReaderLookupResult::One:
        if (field)
            field->setText(readerKeyIdleText());
        break;
    // The pick list writes its choice into the panel, so the answer is read from the label below.
    case ReaderLookupResult::Several:
        break;
    }
    return deskReader(window);
}

// Compares addresses: t must be the very object bookTables() returns, as a copy of it would be
// counted as qikan.
int loansOfKind(const ItemTables& t, const OpenLoans& open)
{
    return &t == &bookTables() ? open.books : open.qikan;
}

} // namespace zorvik
