/*
 * Shows a reader in whichever window asked for one and carries a chooser's result back to it.
 * Windows register under a ReaderCaller; ReaderKeyLookup fills the panel directly for a single
 * match, or raises the caller's pick flag and opens the pick list for several. A chooser then
 * hands its reader to writeChosenReader, which serves the callers whose flag is 1 and lowers it.
 * Controls are found by object name, so the names are the contract between the windows and this
 * code, and ReaderCallerInfo decides how they differ.
 */
#include "readers/ui/ReaderPanel.h"

#include "readers/Tfrmlentbook_readerinfo.h"
#include "readers/Tfrmviewphoto.h"
#include "readers/ui/PhotoBox.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/ModalRunner.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {
// A QPointer turns null when its window is destroyed, so a caller that was never unregistered
// yields null instead of a dangling pointer.
QMap<ReaderCaller, QPointer<QWidget>>& registry()
{
    static QMap<ReaderCaller, QPointer<QWidget>> r;
    return r;
}

const QString kRemind = QStringLiteral("提醒");

template <class T>
T* control(QWidget* window, const char* name)
{
    // A null window or an absent control gives null, which the helpers below pass over. That lets
    // one fill routine serve windows that have only some of the labels.
    return window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}

void setLabel(QWidget* window, const char* name, const QString& text)
{
    if (auto* l = control<QLabel>(window, name))
        l->setText(text);
}

QString labelText(QWidget* window, const char* name)
{
    auto* l = control<QLabel>(window, name);
    return l ? l->text() : QString();
}

void focus(QWidget* window, const QString& name)
{
    if (name.isEmpty() || !window)
        return;
    if (auto* w = window->findChild<QWidget*>(name))
        w->setFocus(Qt::OtherFocusReason);
}

void resetKey(QWidget* window)
{
    if (auto* e = control<QLineEdit>(window, "Edtdzbh"))
        e->setText(readerKeyIdleText());
}

QImage decodePhoto(const ChosenReader& r)
{
    // An empty picType means no photo. Otherwise the data is read as JPG, whatever type is
    // recorded.
    if (r.picType.isEmpty())
        return {};
    // A photo that does not decode shows none.
    return QImage::fromData(r.photo, "JPG");
}

void writeOpenLoans(QWidget* window, const ChosenReader& r, bool counts)
{
    // The message takes the name from the panel, not from r, so the panel must be filled first.
    const OpenLoans open = openLoans(DM->FDCon1, r.dzbh);
    if (counts) {
        setLabel(window, "Lblts_wh", QString::number(open.books));
        setLabel(window, "Lblqk_wh", QString::number(open.qikan));
    }
    setLabel(window, "Lblhackinfo", openLoanMessage(labelText(window, "Lbldzxm"), open));
}

// Every listed item falls due the category's loan days after today.
void redateLoans(QWidget* window, const ReaderCallerInfo& info)
{
    auto* list = control<QTreeWidget>(window, "LV1");
    if (!list || list->topLevelItemCount() == 0)
        return;
    // The category is read from the panel, so this too must follow the fill. With 30 loan days,
    // items handled on 1 March fall due on 31 March.
    const int days = categoryLoanRule(DM->FDCon1, labelText(window, "Lbldzlx"), info.items).days;
    const QString due = today().addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setText(5, due);
}

// A lending desk lends under the reader's category: a reader whose category
// is gone is not taken (said; nothing written, nothing re-dated).
bool refusedForCategory(const ReaderCallerInfo& info, const ChosenReader& r, QWidget* messageParent)
{
    // An empty refusal text marks a caller that is not a lending desk; it skips the category query
    // and is never refused here.
    if (info.refusal.isEmpty() || categoryLoanRule(DM->FDCon1, r.dzlb, info.items).found)
        return false;
    warn(messageParent, QStringLiteral("读者〖") + r.dzxm + QStringLiteral("〗的") + missingCategoryText(r.dzlb), kRemind);
    return true;
}

// Moves a loss window on after a search: with no item shown the user is sent to the item search,
// otherwise the item's price becomes the amount to pay and the focus goes to the next thing to do.
void lossSteps(QWidget* window, const ReaderCallerInfo& info)
{
    const bool book = info.items == ReaderCallerItems::Book;
    const QString item = labelText(window, book ? "Lbltsbh" : "Lblqkbh");
    if (item.isEmpty()) {
        resetKey(window);
        focus(window, book ? QStringLiteral("Edtsearchbookid") : QStringLiteral("Edtsearchqikanid"));
        return;
    }
    const QString price = labelText(window, "Lblprice");
    setLabel(window, "Lblfkje", price);
    if (auto* way = control<QWidget>(window, "Cmbzffs"))
        way->setEnabled(true);
    qint64 cents = 0;
    // A price of 12.50 gives 1250 cents and leads to the payment method; 0.00 or text that does
    // not parse leads straight to the loss button.
    const bool due = parseCents(price.trimmed(), &cents) && cents > 0;
    focus(window, due ? QStringLiteral("Cmbzffs") : (book ? QStringLiteral("BtnLostBook") : QStringLiteral("BtnLostQikan")));
}

void writeBack(ReaderChooserKind kind, QWidget* window, const ReaderCallerInfo& info, const ChosenReader& r)
{
    // The fill comes first because the later steps read the name, number and category back from
    // the labels.
    fillReaderPanel(window, info.caller, r);
    const bool search = kind == ReaderChooserKind::Search;
    if (info.balanceIntoAmount) {
        if (auto* amount = control<QLineEdit>(window, "Edtyajin"))
            amount->setText(centsText(r.syyjCents));
    }
    // The two counters are written only after a search in a window that takes the balance as its
    // amount; in other cases just the message line changes.
    if (info.openLoanLine && !labelText(window, "Lbldzbh").isEmpty())
        writeOpenLoans(window, r, search && info.balanceIntoAmount);
    // lossSteps sets the key and the focus itself, so the general steps below must not run after
    // it.
    if (search && info.lossForm) {
        lossSteps(window, info);
        return;
    }
    if (search && info.searchResetsKey)
        resetKey(window);
    if (!info.refusal.isEmpty())
        redateLoans(window, info);
    focus(window, search ? info.searchFocus : info.pickFocus);
}
} // namespace

QString readerKeyIdleText() { return LookupField::promptText(); }

// A later window of the same caller replaces the earlier one.
void registerReaderCaller(ReaderCaller caller, QWidget* window) { registry()[caller] = window; }

void unregisterReaderCaller(ReaderCaller caller, QWidget* window)
{
    auto it = registry().find(caller);
    // The entry may by now belong to a newer window of the same caller, which must stay
    // registered; only the window's own entry or a dead one is removed.
    if (it != registry().end() && (it->isNull() || it->data() == window))
        registry().erase(it);
}

QWidget* readerCallerWindow(ReaderCaller caller) { return registry().value(caller).data(); }

ReaderPanel::ReaderPanel(ReaderCaller caller, QWidget* parent) : QWidget(parent), caller_(caller)
{
    setObjectName(QStringLiteral("ReaderPanel"));
    const ReaderCallerInfo& info = readerCaller(caller);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    keyRow_ = new QHBoxLayout;
    keyRow_->addWidget(new QLabel(QStringLiteral("读者编号/姓名首拼："), this));
    key_ = new LookupField(readerKeyIdleText(), this);
    key_->setObjectName(QStringLiteral("Edtdzbh"));
    key_->setToolTip(QStringLiteral("输入读者编号或姓名首拼后按回车键查找相应读者资料"));
    keyRow_->addWidget(key_, 1);
    outer->addLayout(keyRow_);

    auto* body = new QHBoxLayout;
    auto* grid = new QGridLayout;
    struct Field {
        const char* name;
        const char* caption;
    };
    QVector<Field> fields = {{"Lbldzbh", "读者编号："},  {"Lbldzxm", "读者姓名："},   {"Lblsex", "性    别："},
                             {"Lbldzlx", "读者类别："},  {"Lbldzzt", "读者状态："},   {"Lblregdate", "登记日期："},
                             {"Lblphone", "联系电话："}, {"Lbldwbm", "单位/部门："}};
    // fillReaderPanel makes the same isAccount choice, so the label created here has to match the
    // one written there.
    if (info.isAccount())
        fields << Field{"Lblbcjs", "本次借阅："};
    else
        fields << Field{"Lbllimit_bs", info.items == ReaderCallerItems::Qikan ? "限借期刊：" : "限借书数："};
    fields << Field{"Lblljjs", "累计借阅："} << Field{"Lblcqcs", "超期次数："} << Field{"Lblyjje", "押金金额："}
           << Field{"Lblzhyw", "最后借阅："};
    for (int i = 0; i < fields.size(); ++i) {
        auto* caption = new QLabel(QString::fromUtf8(fields[i].caption), this);
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(fields[i].name));
        value->setMinimumWidth(110);
        const QByteArray n(fields[i].name);
        if (n == "Lbldzzt" || n == "Lblyjje")
            value->setStyleSheet(n == "Lblyjje" ? QStringLiteral("color: red; font-weight: bold")
                                                : QStringLiteral("color: red"));
        // Two fields share a row, each as caption and value: index 5 lands in row 2 with its
        // caption in column 2 and its value in column 3.
        grid->addWidget(caption, i / 2, (i % 2) * 2);
        grid->addWidget(value, i / 2, (i % 2) * 2 + 1);
    }
    body->addLayout(grid, 1);

    auto* photoGroup = new QGroupBox(QStringLiteral("照      片"), this);
    auto* photoLayout = new QGridLayout(photoGroup);
    photo_ = new PhotoBox(photoGroup);
    photo_->setObjectName(QStringLiteral("Image1"));
    photo_->setToolTip(QStringLiteral("双击查看大图"));
    photo_->setFixedSize(96, 120);
    photo_->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("(双击查看大图)"), photoGroup);
    hint->setObjectName(QStringLiteral("Lblpichint"));
    hint->setAlignment(Qt::AlignCenter);
    // The hint lies over the photo in the same cell, so it must let the mouse through or double
    // clicks on it would miss the photo's event filter.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    photoLayout->addWidget(photo_, 0, 0, Qt::AlignCenter);
    photoLayout->addWidget(hint, 0, 0, Qt::AlignCenter);
    body->addWidget(photoGroup);
    outer->addLayout(body);

    if (info.isAccount()) {
        auto* line = new QLabel(this);
        line->setObjectName(QStringLiteral("Lblhackinfo"));
        line->setStyleSheet(QStringLiteral("color: red"));
        outer->addWidget(line);
        // These hidden labels only store the open loan counts for code that looks them up by name.
        for (const char* name : {"Lblts_wh", "Lblqk_wh"}) {
            auto* count = new QLabel(QStringLiteral("0"), this);
            count->setObjectName(QLatin1String(name));
            count->hide();
        }
    }
}

bool ReaderPanel::eventFilter(QObject* o, QEvent* e)
{
    if (o == photo_ && e->type() == QEvent::MouseButtonDblClick) {
        // The top-level window is passed, not the panel, so the viewer opens over the whole
        // dialog.
        showReaderPhoto(window(), caller_);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void fillReaderPanel(QWidget* window, ReaderCaller caller, const ChosenReader& r)
{
    const ReaderCallerInfo& info = readerCaller(caller);
    setLabel(window, "Lbldzbh", r.dzbh);
    setLabel(window, "Lbldzxm", r.dzxm);
    setLabel(window, "Lblsex", r.dzxb);
    setLabel(window, "Lbldzzt", r.zt);
    setLabel(window, "Lbldzlx", r.dzlb);
    setLabel(window, "Lblphone", r.lxdh);
    setLabel(window, "Lbldwbm", r.dzbm);
    setLabel(window, "Lblregdate", r.regdate);
    setLabel(window, "Lblljjs", QString::number(r.ljjs));
    setLabel(window, "Lblcqcs", QString::number(r.cqcs));
    setLabel(window, "Lblyjje", centsText(r.syyjCents));
    setLabel(window, "Lblzhyw", r.zhjsrq);
    if (info.isAccount())
        setLabel(window, "Lblbcjs", QString::number(r.bcjs));
    else
        setLabel(window, "Lbllimit_bs", categoryLoanRule(DM->FDCon1, r.dzlb, info.items).limit);
    // The lookup asks for a plain QLabel, which finds a PhotoBox as well; showPicture then treats
    // each in its own way.
    if (auto* photo = control<QLabel>(window, "Image1")) {
        const QImage image = decodePhoto(r);
        showPicture(photo, image);
        if (!image.isNull())
            if (auto* hint = control<QLabel>(window, "Lblpichint"))
                hint->hide();
    }
}

void refreshReaderPanel(QWidget* window, ReaderCaller caller)
{
    // With no reader shown nothing is queried, and if no match has exactly this number the panel
    // keeps what it shows.
    const QString shown = labelText(window, "Lbldzbh").trimmed();
    if (shown.isEmpty())
        return;
    // The key also matches name initials: only the reader of that number.
    for (const ChosenReader& r : readersByKey(DM->FDCon1, shown))
        if (r.dzbh == shown) {
            fillReaderPanel(window, caller, r);
            return;
        }
}

void clearReaderPanel(QWidget* window)
{
    // The list covers both account and lending windows, since setLabel passes over names a window
    // lacks. The counters below get 0 instead of empty text because they hold numbers.
    for (const char* name : {"Lbldzbh", "Lbldzxm", "Lblsex", "Lbldzzt", "Lbldzlx", "Lblphone", "Lbldwbm", "Lblregdate",
                             "Lblbcjs", "Lbllimit_bs", "Lblljjs", "Lblcqcs", "Lblyjje", "Lblzhyw", "Lblhackinfo"})
        setLabel(window, name, QString());
    setLabel(window, "Lblts_wh", QStringLiteral("0"));
    setLabel(window, "Lblqk_wh", QStringLiteral("0"));
    if (auto* photo = control<QLabel>(window, "Image1"))
        showPicture(photo, QImage());
    if (auto* hint = control<QLabel>(window, "Lblpichint"))
        hint->show();
}

void showReaderPhoto(QWidget* window, ReaderCaller caller)
{
    // Only a PhotoBox keeps the full picture, so a plain label counts as having no photo even if
    // it shows a pixmap.
    auto* photo = control<PhotoBox>(window, "Image1");
    if (!photo || photo->isEmpty()) {
        info(window, readerCaller(caller).noPhoto, kRemind);
        return;
    }
    Tfrmviewphoto viewer(window);
    viewer.setPicture(photo->picture());
    runModal(&viewer);
}

// Returns false when a caller refuses the reader. That caller's flag then stays 1, so another
// choice from the same chooser still reaches it.
bool writeChosenReader(ReaderChooserKind kind, const ChosenReader& reader, QWidget* messageParent)
{
    const bool search = kind == ReaderChooserKind::Search;
    for (const ReaderCallerInfo& c : readerCallers()) {
        uint8_t* flag = search ? c.selectFlag : c.pickFlag;
        if (*flag != 1)
            continue;
        QWidget* window = readerCallerWindow(c.caller);
        // The reader's status is checked only for a pick, not for a search, while the category
        // check below applies to both.
        if (window && !search && !c.refusal.isEmpty() && reader.zt != QStringLiteral("正常")) {
            info(messageParent, QStringLiteral("读者〖") + reader.dzxm + QStringLiteral("〗处于“") + reader.zt + c.refusal,
                 kRemind);
            return false;
        }
        if (window && refusedForCategory(c, reader, messageParent))
            return false;
        // A raised flag whose window is gone is lowered without writing anything, so it can't
        // catch a later choice.
        if (window)
            writeBack(kind, window, c, reader);
        *flag = 0;
    }
    return true;
}

ReaderLookupResult ReaderKeyLookup(QWidget* window, ReaderCaller caller)
{
    auto* field = control<QLineEdit>(window, "Edtdzbh");
    return ReaderKeyLookup(window, caller, field ? field->text().trimmed() : QString());
}

ReaderLookupResult ReaderKeyLookup(QWidget* window, ReaderCaller caller, const QString& typed)
{
    const QString key = lookupKeyText(typed);
    const ReaderCallerInfo& c = readerCaller(caller);
    auto* field = control<QLineEdit>(window, "Edtdzbh");
    // The idle text counts as no input unless the caller's idleIsKey says it may be looked up like
    // any other key.
    if (key.isEmpty() || (key == readerKeyIdleText() && !c.idleIsKey)) {
        info(window, c.emptyPrompt, kRemind);
        if (field)
            field->setFocus();
        return ReaderLookupResult::Prompted;
    }
    QVector<ChosenReader> found;
    try {
        found = readersByKey(DM->FDCon1, key);
    } catch (const DbError& e) {
        error(window, e.text());
        return ReaderLookupResult::Failed;
    }
    if (found.isEmpty()) {
        info(window, c.noMatch, kRemind);
        // Clearing here removes the reader shown before, so a failed search can't leave the wrong
        // one in place.
        clearReaderPanel(window);
        if (field) {
            field->setFocus();
            field->selectAll();
        }
        return ReaderLookupResult::NoMatch;
    }
    if (found.size() == 1) {
        // Both the category check and the fill may query the database, so they share one handler.
        try {
            if (refusedForCategory(c, found.first(), window)) {
                clearReaderPanel(window);
                return ReaderLookupResult::Refused;
            }
            fillReaderPanel(window, caller, found.first());
        } catch (const DbError& e) {
            error(window, e.text());
            return ReaderLookupResult::Failed;
        }
        return ReaderLookupResult::One;
    }
    *c.pickFlag = 1;
    // The key and the pick flag above are both set before the pick list is built; its choice comes
    // back through writeChosenReader. Several is returned whether or not a reader was picked.
    HandoverKey = key;
    Tfrmlentbook_readerinfo pick(window);
    runModal(&pick);
    return ReaderLookupResult::Several;
}

} // namespace zorvik
