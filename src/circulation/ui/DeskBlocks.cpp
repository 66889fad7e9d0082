/*
 * Builds the reader block and the item key row, then drives the reader's part of a window. The
 * builders return plain structs of pointers; the widgets belong to their Qt parents. Lookup and
 * search reach the reader key by its object name, Edtdzbh, so a window must keep a child of that
 * name. They fill the panel, runDeskChange() refreshes it after a loan change, and
 * clearDeskReader() empties it.
 */
#include "circulation/ui/DeskBlocks.h"

#include "circulation/ui/LoanDeskParts.h"
#include "shared/ui/ColumnWidths.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/LookupField.h"

#include "readers/Tfrmreadersearch_select.h"
#include "shared/TDM.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/Transactions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

QPushButton* deskButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    QPushButton* b = dialogButton(parent, name, caption);
    b->setToolTip(hint);
    return b;
}

ReaderBlock makeReaderBlock(QWidget* window, ReaderCaller caller, const QString& clearHint)
{
    ReaderBlock b;
    b.group = new QGroupBox(QStringLiteral("读者信息"), window);
    b.group->setObjectName(QStringLiteral("GroupBox1"));
    auto* layout = new QVBoxLayout(b.group);
    b.panel = new ReaderPanel(caller, b.group);
    layout->addWidget(b.panel);
    b.key = b.panel->keyField();
    b.search = deskButton(b.group, QStringLiteral("BtnSearchReader"), QStringLiteral("查找"), QStringLiteral("查找读者资料"));
    b.clear = deskButton(b.group, QStringLiteral("BtnClearReaderInfo"), QStringLiteral("清除"), clearHint);
    b.panel->keyRow()->addWidget(b.search);
    b.panel->keyRow()->addWidget(b.clear);
    return b;
}

ItemKeyRow makeItemKeyRow(QWidget* parent, const LendingKind& kind, const ItemButtons& buttons)
{
    ItemKeyRow r;
    // Made without a parent, so the caller has to add the row to a layout, which then owns it.
    r.row = new QHBoxLayout;
    r.row->addWidget(new QLabel(kind.keyLabel + QStringLiteral("："), parent));
    r.key = new LookupField(readerKeyIdleText(), parent);
    r.key->setObjectName(kind.keyField);
    r.key->setToolTip(QStringLiteral("输入后按回车键查找") + kind.tables->kindName + QStringLiteral("资料"));
    r.row->addWidget(r.key, 1);
    r.search = deskButton(parent, buttons.searchName, QStringLiteral("查找"), buttons.searchHint);
    r.clear = deskButton(parent, buttons.clearName, QStringLiteral("清除"), buttons.clearHint);
    r.row->addWidget(r.search);
    r.row->addWidget(r.clear);
    return r;
}

namespace {
// The widest value a column of the desks holds, told by its caption; free
// text (titles, authors, shelves) keeps its stored width.
QString widestValue(const QString& caption)
{
    // The first match wins, so the order counts: a caption "ISBN/ISSN" is measured with the ISBN
    // sample, never the ISSN one.
    if (caption.endsWith(QStringLiteral("日期")))
        return QStringLiteral("2026-12-31");
    if (caption.contains(QStringLiteral("经手")))
        return QStringLiteral("系统管理员");
    if (caption.endsWith(QStringLiteral("编号")))
        return QStringLiteral("TS000000000001");
    if (caption.startsWith(QStringLiteral("ISBN")))
        return QStringLiteral("978-7-5327-1234-5");
    if (caption.startsWith(QStringLiteral("ISSN")))
        return QStringLiteral("ISSN 1234-567X");
    if (caption.endsWith(QStringLiteral("价格")) || caption.endsWith(QStringLiteral("罚款")))
        return QStringLiteral("99999.99");
    if (caption.endsWith(QStringLiteral("天数")))
        return QStringLiteral("99999");
    return QString();
}
} // namespace

int fitDeskColumns(QTreeWidget* list, const QList<int>& widths, bool checkable)
{
    // One entry per column, in column order, so that index c means the same column here and in
    // widths.
    QStringList widest;
    for (int c = 0; c < list->columnCount(); ++c)
        widest << widestValue(list->headerItem()->text(c));
    return fitReportColumns(list, widths, widest, checkable);
}

void resetLookupField(QLineEdit* field, bool focus)
{
    // lookUpDeskReader() passes on what findChild() gives, which is null when the window has no
    // such field.
    if (!field)
        return;
    field->setText(readerKeyIdleText());
    field->selectAll();
    if (focus)
        field->setFocus(Qt::OtherFocusReason);
}

void focusLookupField(QLineEdit* field)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

ReaderLookupResult lookUpDeskReader(QWidget* window, ReaderCaller caller, const QString& key)
{
    const ReaderLookupResult r = ReaderKeyLookup(window, caller, key);
    // With any other result the typed key stays in the field.
    if (r == ReaderLookupResult::NoMatch || r == ReaderLookupResult::Refused)
        resetLookupField(window->findChild<QLineEdit*>(QStringLiteral("Edtdzbh")));
    return r;
}

bool searchDeskReader(QWidget* window, ReaderCaller caller)
{
    // The caller's flag is 1 only while the search dialog exists; the inner block destroys the
    // dialog before the flag drops to 0.
    uint8_t* flag = readerCaller(caller).selectFlag;
    *flag = 1;
    // Remembered to tell whether the focus moved meanwhile. If it is still on the same push
    // button, it goes to the key field; a null opener or another kind of widget fails the cast and
    // the focus stays.
    QWidget* opener = window->focusWidget();
    {
        Tfrmreadersearch_select search(window);
        runModal(&search);
    }
    *flag = 0;
    if (window->focusWidget() == opener && qobject_cast<QPushButton*>(opener))
        focusLookupField(window->findChild<QLineEdit*>(QStringLiteral("Edtdzbh")));
    // Judged by what the panel shows, so a cancelled search still returns true when a reader was
    // there before.
    return !deskReader(window).isEmpty();
}

void clearDeskReader(QWidget* window, QLineEdit* key)
{
    clearReaderPanel(window);
    key->setText(readerKeyIdleText());
    key->setFocus();
}

bool runDeskChange(QWidget* window, ReaderCaller caller, const std::function<void()>& change)
{
    // The result is fixed before the refresh: if the change commits and the refresh then fails,
    // the error is shown and the caller still gets true.
    const bool committed = runTransaction(window, DM->FDCon1, change);
    try {
        refreshReaderPanel(window, caller);
    } catch (const DbError& e) {
        error(window, e.text());
    }
    return committed;
}

} // namespace zorvik
