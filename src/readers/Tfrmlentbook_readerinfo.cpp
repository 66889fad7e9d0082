/*
 * Shows the readers that match HandoverKey and hands the chosen one back to the window that asked.
 * FormShow() loads the matches on the first show into readers_ and, in the same order, into the
 * rows of LV1. A double click, Enter or a matching scan ends in LV1DblClick(), which uses the
 * row's position to find the reader, writes it to the caller and closes the dialog. Whichever way
 * the dialog ends, done() clears the pick flags.
 */
#include "readers/Tfrmlentbook_readerinfo.h"

#include "readers/ui/ReaderPanel.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/ReportList.h"
#include "shared/ui/ScanKeys.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {


Tfrmlentbook_readerinfo::Tfrmlentbook_readerinfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmlentbook_readerinfo"));
    setWindowTitle(QStringLiteral("读者选择 (按Esc键退出)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(QStringLiteral("按回车键或双击读者所在栏选取"), this);
    LV1 = makeReportList(group, QStringLiteral("双击读者所在栏，可以选定！"),
                         {QStringLiteral("读者编号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("读者类别"),
                          QStringLiteral("单位或部门"), QStringLiteral("状态")},
                         {100, 86, 60, 90, 100, 60}, {1, 2, 3, 4, 5});
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(LV1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    setFixedSize(560, 300);
    connect(LV1, &QTreeWidget::itemDoubleClicked, this, [this] { LV1DblClick(); });
    chooseExactNumbers(LV1, QStringLiteral("读者"), [this] { LV1DblClick(); });
}

void Tfrmlentbook_readerinfo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog can receive further show events, for instance after being minimised; firstShow()
    // keeps those from loading the list again.
    if (firstShow(this))
        FormShow();
}

void Tfrmlentbook_readerinfo::FormShow()
{
    LV1->setUpdatesEnabled(false);
    LV1->clear();
    // Cleared together with the rows, so that a failed load leaves both empty and no row can point
    // at a reader from an earlier search.
    readers_.clear();
    try {
        readers_ = readersByKey(DM->FDCon1, HandoverKey);
    } catch (const DbError& e) {
        // This early return has to switch painting back on itself, or the list would stay frozen
        // behind the message.
        LV1->setUpdatesEnabled(true);
        error(this, e.text());
        return;
    }
    const QIcon normal = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon other = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const ChosenReader& r : readers_) {
        // Rows are appended in the order of readers_, so row n shows readers_[n]. Sorting or
        // filtering the widget alone would make LV1DblClick() pick the wrong reader.
        auto* item = new QTreeWidgetItem(LV1, {r.dzbh, r.dzxm, r.dzxb, r.dzlb, r.dzbm, r.zt});
        item->setIcon(0, r.zt == QStringLiteral("正常") ? normal : other);
        for (int i = 1; i < 6; ++i)
            item->setTextAlignment(i, Qt::AlignCenter);
    }
    LV1->setUpdatesEnabled(true);
    if (LV1->topLevelItemCount() > 0) {
        LV1->setFocus();
        LV1->setCurrentItem(LV1->topLevelItem(0));
    }
}

void Tfrmlentbook_readerinfo::LV1DblClick()
{
    // No selected row counts as an empty list.
    const auto selected = LV1->selectedItems();
    const int row = selected.isEmpty() ? -1 : LV1->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= readers_.size()) {
        info(this, QStringLiteral("表格内没有要选择的读者资料！"), QStringLiteral("提醒"));
        return;
    }
    try {
        // False leaves the dialog open without a further message, so another reader can be chosen.
        // The flags that name the caller are still set here; done() clears them after accept().
        if (!writeChosenReader(ReaderChooserKind::Pick, readers_[row], this))
            return;
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    accept();
}

void Tfrmlentbook_readerinfo::keyPressEvent(QKeyEvent* e)
{
    // Keys that the list does not use go on to QDialog, whose handling of Esc rejects the dialog
    // and so reaches done().
    if (!pickListKey(e, [this] { LV1DblClick(); }))
        QDialog::keyPressEvent(e);
}

void Tfrmlentbook_readerinfo::done(int r)
{
    // accept(), reject() and the close button all pass through done(), so clearing here also
    // covers a cancelled choice and leaves no flag behind for the next caller.
    clearReaderPickFlags();
    QDialog::done(r);
}

} // namespace zorvik
