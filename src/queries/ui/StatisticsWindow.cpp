/*
 * Lays out the frame common to the statistics windows and looks after the query and scratch table
 * behind their grid. The constructor wires the buttons to handlers the derived window supplies,
 * the first show calls FormShow, and showRows puts a statement into the grid. Both done and the
 * destructor go through release, which does its work once. Since the grid sits on the data
 * module's FDQuery1, showRows sets the display formats anew with each statement.
 */
#include "queries/ui/StatisticsWindow.h"

#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FirstShow.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
    // one of them.
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

QDateEdit* datePicker(QWidget* parent, const QString& name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

StatisticsWindow::StatisticsWindow(QWidget* parent, const QString& name, const QString& caption,
                                   const QString& rangeText, const QString& allTimeText, const QString& exportText)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 6, 6, 6);
    auto* panel = new QGroupBox(this);
    auto* rows = new QVBoxLayout(panel);
    auto* first = new QHBoxLayout;
    Rad1 = new QRadioButton(rangeText, panel);
    Rad1->setObjectName(QStringLiteral("Rad1"));
    LentDT1 = datePicker(panel, QStringLiteral("LentDT1"));
    LentDT2 = datePicker(panel, QStringLiteral("LentDT2"));
    first->addWidget(Rad1);
    first->addSpacing(12);
    first->addWidget(LentDT1);
    first->addWidget(new QLabel(QStringLiteral("至"), panel));
    first->addWidget(LentDT2);
    first->addStretch(1);
    BtnSearch = button(panel, QStringLiteral("BtnSearch"), QStringLiteral("统计(&T)"));
    BtnExport = button(panel, QStringLiteral("BtnExport"), exportText);
    first->addWidget(BtnSearch);
    first->addWidget(BtnExport);
    auto* second = new QHBoxLayout;
    Rad2 = new QRadioButton(allTimeText, panel);
    Rad2->setObjectName(QStringLiteral("Rad2"));
    second->addWidget(Rad2);
    second->addStretch(1);
    extraRow_ = new QHBoxLayout;
    second->addLayout(extraRow_);
    BtnPrint = button(panel, QStringLiteral("BtnPrint"), QStringLiteral("打印(&P)"));
    BtnClose = button(panel, QStringLiteral("BtnClose"), QStringLiteral("关闭(&X)"));
    second->addWidget(BtnPrint);
    second->addWidget(BtnClose);
    rows->addLayout(first);
    rows->addLayout(second);
    box->addWidget(panel);

    DBGridEh1 = new DataGrid(&DM->FDCon1, &DM->FDQuery1, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    box->addWidget(DBGridEh1, 1);

    // The handlers are pure virtual and the derived part does not exist while this constructor
    // runs. They are called on a click, when the override is in place.
    connect(BtnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    connect(BtnExport, &QPushButton::clicked, this, [this] { BtnExportClick(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    connect(BtnClose, &QPushButton::clicked, this, &StatisticsWindow::BtnCloseClick);
}

void StatisticsWindow::presetAllTime()
{
    // The dates are filled although all time is chosen, so that switching to Rad1 starts from a
    // usable range. With today on 31 March it opens at 1 March, 31 days with both ends counted.
    Rad2->setChecked(true);
    LentDT2->setDate(today());
    LentDT1->setDate(today().addDays(-30));
}

bool StatisticsWindow::rangeChosen() const { return Rad1->isChecked(); }
QString StatisticsWindow::fromText() const { return LentDT1->date().toString(QStringLiteral("yyyy-MM-dd")); }
QString StatisticsWindow::toText() const { return LentDT2->date().toString(QStringLiteral("yyyy-MM-dd")); }

void StatisticsWindow::setFieldFormats(const QStringList& money, const QStringList& percent)
{
    money_ = money;
    percent_ = percent;
}

void StatisticsWindow::showRows(const QString& sql)
{
    QueryModel* m = DBGridEh1->model();
    // Colour rule and formats belong to the shared model, so what another window left there is
    // replaced before the rows arrive.
    m->setRowColor({});
    m->setMoneyFields(money_);
    m->setPercentFields(percent_);
    DBGridEh1->setQuery(sql, QStringLiteral("id"));
    DBGridEh1->applyColumnSettings();
}

// Covers a window destroyed without passing through done. The grid is still alive here, as child
// widgets are deleted by the base destructors that run after this body.
StatisticsWindow::~StatisticsWindow() { release(); }

void StatisticsWindow::setScratchTable(const QString& table, bool closesScratchQuery)
{
    // Expects the bare table name: release puts "temp." in front and joins it into the statement
    // unquoted.
    scratchTable_ = table;
    closesScratchQuery_ = closesScratchQuery;
}

void StatisticsWindow::release()
{
    if (released_)
        return;
    // Set before the work, so the destructor finds nothing to do after done. It is not reset: one
    // window object releases once.
    released_ = true;
    DBGridEh1->clearSortOrder();
    // The queries are closed before the drop, as an open one could still be reading the scratch
    // table.
    DBGridEh1->close();
    if (closesScratchQuery_)
        DM->FDQuery9.close();
    // The destructor comes through here too, and an exception leaving a destructor would end the
    // program.
    try {
        if (!scratchTable_.isEmpty())
            execSql(DM->FDCon1, QStringLiteral("drop table if exists temp.") + scratchTable_);
    } catch (const DbError&) {
        // Left for the next count, which drops it first.
    }
}

void StatisticsWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void StatisticsWindow::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, false))
        QDialog::keyPressEvent(e);
}

void StatisticsWindow::done(int r)
{
    // Closing, accepting and rejecting a QDialog all arrive here. Releasing first means that
    // whoever is told of the finish finds the shared query free.
    release();
    QDialog::done(r);
}

} // namespace zorvik
