/*
 * Builds the dialog around a reader panel and turns a typed key, a card read or a search into a
 * shown reader. Lookups from the key field pass through ReaderLookup, which empties the window's
 * own input, runs ReaderKeyLookup and acts on its result; derived windows join in through
 * setInput, afterLookup and BtnOKClick. The panel's labels are the only record of the current
 * reader here, read back by object name. The window is registered under its caller from
 * construction to destruction, so that choosers can write into it.
 */
#include "readers/ui/ReaderAccountWindow.h"

#include "readers/Tfrmreadersearch_select.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ScanKeys.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvik {

ReaderAccountWindow::ReaderAccountWindow(ReaderCaller caller, const QString& name, const QString& caption,
                                         const QString& cardFailure, QWidget* parent)
    : QDialog(parent), caller_(caller)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    // The dialog's size follows the layout, so rows that setInput adds after this constructor
    // still fit.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* group = new QGroupBox(QStringLiteral("读者信息"), this);
    auto* groupLayout = new QVBoxLayout(group);
    panel = new ReaderPanel(caller, group);
    groupLayout->addWidget(panel);
    layout->addWidget(group);
    Edtdzbh = panel->keyField();
    BtnSearchReader = dialogButton(this, QStringLiteral("BtnSearchReader"), QStringLiteral("查找"));
    BtnSearchReader->setToolTip(QStringLiteral("选取读者资料"));
    BtnClearDzzl = dialogButton(this, QStringLiteral("BtnClearDzzl"), QStringLiteral("清除"));
    BtnClearDzzl->setToolTip(QStringLiteral("清掉当前读者资料"));
    // Without a focus policy these buttons leave the focus where it was when clicked, and Tab
    // passes over them.
    for (QPushButton* b : {BtnSearchReader, BtnClearDzzl}) {
        b->setFocusPolicy(Qt::NoFocus);
        panel->keyRow()->addWidget(b);
    }
    inputs_ = new QVBoxLayout;
    layout->addLayout(inputs_);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    BtnOK = dialogButton(this, QStringLiteral("BtnOK"), QStringLiteral("确定(&S)"));
    BtnExit = dialogButton(this, QStringLiteral("BtnExit"), QStringLiteral("关闭(&X)"));
    buttons_->addWidget(BtnOK);
    buttons_->addWidget(BtnExit);
    layout->addLayout(buttons_);

    connect(BtnSearchReader, &QPushButton::clicked, this, &ReaderAccountWindow::BtnSearchReaderClick);
    connect(BtnClearDzzl, &QPushButton::clicked, this, &ReaderAccountWindow::BtnClearDzzlClick);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    new DeskScans(this, {Edtdzbh});

    // A read that leaves the field empty or idle starts no lookup and raises no prompt, unlike
    // Enter in EdtdzbhKeyPress.
    card_ = new IcCardReader(this, Edtdzbh, {cardFailure, false}, [this] {
        const QString key = Edtdzbh->text().trimmed();
        if (!key.isEmpty() && key != readerKeyIdleText())
            ReaderLookup();
    });
    registerReaderCaller(caller, this);
}

ReaderAccountWindow::~ReaderAccountWindow() { unregisterReaderCaller(caller_, this); }

// Gives null for a name the window lacks. The callers here use the result at once, so they may ask
// only for labels that the panel creates for an account caller.
QLabel* ReaderAccountWindow::label(const char* name) const { return findChild<QLabel*>(QLatin1String(name)); }

// The number label doubles as the flag: clearReaderPanel empties it and fillReaderPanel writes it.
bool ReaderAccountWindow::readerShown() const { return !label("Lbldzbh")->text().isEmpty(); }

AccountReader ReaderAccountWindow::shownReader() const
{
    return {label("Lbldzbh")->text(), label("Lbldzxm")->text(), label("Lblsex")->text(), label("Lbldzlx")->text(),
            label("Lbldwbm")->text()};
}

// One input per window: input_ keeps the field given last, and focus, clearing and the Enter key
// all go by it. A line edit takes the free width, while another field keeps its own and a stretch
// fills the row.
void ReaderAccountWindow::setInput(const QString& caption, QWidget* field, QWidget* extra)
{
    input_ = field;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, this));
    const bool edit = qobject_cast<QLineEdit*>(field) != nullptr;
    row->addWidget(field, edit ? 1 : 0);
    if (extra)
        row->addWidget(extra);
    if (!edit)
        row->addStretch(1);
    inputs_->addLayout(row);
    field->installEventFilter(this);
    // Each call puts the second widget directly after the first, so the pairs must come in this
    // order to make one chain.
    setTabOrder(Edtdzbh, field);
    setTabOrder(field, BtnOK);
    setTabOrder(BtnOK, BtnExit);
}

bool ReaderAccountWindow::eventFilter(QObject* o, QEvent* e)
{
    // The filter sees the press before the field does, and the field's own handling would drop a
    // selection made now; the zero timer selects after it.
    if (auto* edit = qobject_cast<QLineEdit*>(o); edit && o == input_ && e->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

void ReaderAccountWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events can come again while the window lives, and FormShow would then wipe the reader
    // on screen.
    if (firstShow(this))
        FormShow();
}

void ReaderAccountWindow::FormShow()
{
    clearReaderPanel(this);
    if (auto* edit = qobject_cast<QLineEdit*>(input_))
        edit->clear();
    Edtdzbh->setText(readerKeyIdleText());
    focusKey();
}

void ReaderAccountWindow::resetKey()
{
    Edtdzbh->setText(readerKeyIdleText());
    focusKey();
}

void ReaderAccountWindow::focusKey()
{
    Edtdzbh->setFocus();
    // With everything selected, the next typed character replaces the old text instead of joining
    // it.
    Edtdzbh->selectAll();
}

void ReaderAccountWindow::EdtdzbhKeyPress()
{
    const QString key = Edtdzbh->text().trimmed();
    if (key.isEmpty() || key == readerKeyIdleText()) {
        info(this, readerCaller(caller_).emptyPrompt, QStringLiteral("提醒"));
        Edtdzbh->setFocus();
        return;
    }
    ReaderLookup();
}

void ReaderAccountWindow::resetInput()
{
    // A read-only edit fails this test and then the combo box cast too, so its text stays. Index
    // -1 leaves a combo box with nothing chosen.
    if (auto* edit = qobject_cast<QLineEdit*>(input_); edit && !edit->isReadOnly()) {
        edit->clear();
        edit->selectAll();
    } else if (auto* box = qobject_cast<QComboBox*>(input_)) {
        box->setCurrentIndex(-1);
    }
}

void ReaderAccountWindow::lookUpScanned(const QString& number)
{
    Edtdzbh->setText(number);
    ReaderLookup();
}

void ReaderAccountWindow::ReaderLookup()
{
    // This comes before the lookup, so an entry made for one reader can't be carried over to the
    // next, even when the lookup fails.
    resetInput();
    // Must be read before ReaderKeyLookup, which clears the panel itself on NoMatch and Refused.
    const bool wasShown = readerShown();
    switch (ReaderKeyLookup(this, caller_)) {
    case ReaderLookupResult::NoMatch:
    case ReaderLookupResult::Refused:
        // The clear handler is virtual, so a derived window's own clearing runs too when a reader
        // was on screen; otherwise only the key goes back to idle.
        if (wasShown)
            BtnClearDzzlClick();
        else
            resetKey();
        return;
    case ReaderLookupResult::One:
        Edtdzbh->setText(readerKeyIdleText());
        afterLookup();
        return;
    // This result comes back even if the pick list was dismissed, so afterLookup must cope with an
    // unchanged panel.
    case ReaderLookupResult::Several:
        afterLookup();
        return;
    // The user has already seen a message; the key text and the panel stay as they are for another
    // try.
    case ReaderLookupResult::Prompted:
    case ReaderLookupResult::Failed:
        return;
    }
}

void ReaderAccountWindow::BtnSearchReaderClick()
{
    *readerCaller(caller_).selectFlag = 1;
    // The flag set above tells writeChosenReader which window to fill, so it has to be raised
    // before the dialog runs.
    Tfrmreadersearch_select dialog(this);
    if (runModal(&dialog) == QDialog::Accepted)
        resetInput();
}

void ReaderAccountWindow::BtnClearDzzlClick()
{
    clearReaderPanel(this);
    if (auto* edit = qobject_cast<QLineEdit*>(input_))
        edit->clear();
    resetKey();
}

void ReaderAccountWindow::showOpenLoans()
{
    if (!readerShown())
        return;
    try {
        // The query finishes before a label is touched, so a database error leaves the old figures
        // standing.
        const OpenLoans open = openLoans(DM->FDCon1, label("Lbldzbh")->text());
        label("Lblts_wh")->setText(QString::number(open.books));
        label("Lblqk_wh")->setText(QString::number(open.qikan));
        label("Lblhackinfo")->setText(openLoanMessage(label("Lbldzxm")->text(), open));
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void ReaderAccountWindow::refreshReaderList()
{
    try {
        if (DM->FDQy_Reader.isActive())
            DM->FDQy_Reader.refresh();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void ReaderAccountWindow::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QWidget* at = focusWidget();
    if (enter && at == Edtdzbh) {
        EdtdzbhKeyPress();
        return;
    }
    // The null check matters because input_ may be null as well, and two nulls would otherwise
    // match. A combo box set as the input is caught here and leads to OK; the combo branch below
    // serves other ones.
    if (enter && at && at == input_) {
        BtnOK->setFocus();
        return;
    }
    if (enter && qobject_cast<QPushButton*>(at)) {
        static_cast<QPushButton*>(at)->click();
        return;
    }
    if (enter && qobject_cast<QComboBox*>(at)) {
        focusNextChild();
        return;
    }
    if (handleDialogKey(this, e, true))
        return;
    QDialog::keyPressEvent(e);
}

void ReaderAccountWindow::done(int r)
{
    // Accepting and rejecting both end in done, so the shared query is closed whichever way the
    // dialog finishes.
    DM->FDQuery9.close();
    QDialog::done(r);
}

} // namespace zorvik
