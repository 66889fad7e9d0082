#include "catalogue/lookup/ui/CatalogueLookup.h"

#include "catalogue/lookup/LookupEngine.h"
#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupText.h"
#include "catalogue/lookup/ui/LookupBusy.h"
#include "catalogue/lookup/ui/LookupHitList.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <optional>

namespace zorvik {

namespace {

struct KindTexts {
    const char* searchField;
    const char* empty;
    const char* quote;
    const char* notFound;
};

const KindTexts kBook{"EdtsearchIsbn", "请填写要联网检索查询的ISBN 号！", "要联网检索查询的ISBN号中不能出现引号！",
                      "没有找到符合条件的图书数据！"};
const KindTexts kPeriodical{"EdtsearchIssn", "请填写要联网检索查询的ISSN 号！", "要联网检索查询的ISSN号中不能出现引号！",
                            "没有找到符合条件的期刊数据！"};

void focusField(QWidget* editor, const char* name)
{
    if (auto* w = editor->findChild<QWidget*>(QLatin1String(name)))
        w->setFocus();
}

// Writes plain text into a named line edit, combo box or text box.
void setField(QWidget* editor, const char* name, const QString& text)
{
    QWidget* w = editor->findChild<QWidget*>(QLatin1String(name));
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setPlainText(text);
}

QString fieldText(QWidget* editor, const char* name)
{
    QWidget* w = editor->findChild<QWidget*>(QLatin1String(name));
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return QString();
}

void emptyFields(QWidget* editor, std::initializer_list<const char*> names, bool adding)
{
    for (const char* name : names)
        setField(editor, name, QString());
    setField(editor, "Edtprice", QStringLiteral("0"));
    if (adding)
        setField(editor, "Edtjccs", QStringLiteral("0"));
}

const std::initializer_list<const char*> kBookFields = {
    "Edtbookname", "Edtpyjm", "Edtwriter", "Edtisbn", "Cmbcbs", "Edtcbrq", "Edtflh", "Edtbooklb",
    "Cmbkaiben", "Cmbyuzhong", "Edtpages", "Edtfujian", "Cmbplace", "Edtmemo"};
const std::initializer_list<const char*> kPeriodicalFields = {
    "Edtqikanname", "Edtpyjm", "Edtzhubian", "Edtissn", "Cmbcbs", "Edtflh", "Edtflmc", "Edtqkkc",
    "Edtzkcs", "Cmbcbzq", "Cmbkaiben", "Cmbyuzhong", "Edtpages", "Edtfujian", "Cmbplace", "Edtmemo"};

// The input checks; the trimmed text, or nothing when refused.
std::optional<QString> checkedInput(QWidget* editor, const QString& text, const KindTexts& k)
{
    if (lookupRunning(editor))
        return std::nullopt;
    const QString key = trimBlanks(text);
    if (key.isEmpty()) {
        info(editor, QString::fromUtf8(k.empty), QStringLiteral("提醒"));
        focusField(editor, k.searchField);
        return std::nullopt;
    }
    if (key.contains(u'\'')) {
        warn(editor, QString::fromUtf8(k.quote));
        focusField(editor, k.searchField);
        return std::nullopt;
    }
    return key;
}

// What a lookup holds while it runs: the busy window, the cursor and the bar.
class LookupRun {
public:
    explicit LookupRun(QWidget* editor)
        : editor_(editor), busy_(editor), bar_(editor->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")))
    {
        wait_.emplace();
        if (bar_) {
            bar_->setRange(0, 20);
            bar_->setValue(2);
            bar_->show();
        }
    }
    ~LookupRun()
    {
        if (bar_) {
            bar_->setValue(0);
            bar_->hide();
        }
    }
    LookupProgress progress()
    {
        return [bar = bar_](int position) {
            if (bar)
                bar->setValue(position);
        };
    }
    HitChooser chooser(LookupKind kind)
    {
        return [this, kind](const QList<LookupHit>& hits, const HitFetch& fetch) {
            wait_.reset();
            LookupHitList list(kind, hits, fetch, editor_);
            runModal(&list);
            wait_.emplace();
            if (list.failure())
                throw *list.failure();
        };
    }
    // Shows the failure; the fields keep what was found.
    void failed(const LookupError& e)
    {
        wait_.reset();
        if (e.kind() == LookupFailure::Other)
            error(editor_, lookupErrorMessage(e));
        else
            warn(editor_, lookupErrorMessage(e));
    }

private:
    QWidget* editor_;
    LookupBusy busy_;
    QProgressBar* bar_;
    std::optional<Hourglass> wait_;
};

} // namespace

bool lookupRunning(const QWidget* editor) { return editor->property("zv_lookupBusy").toBool(); }

LookupTransport& lookupTransport(QWidget* editor)
{
    if (auto* t = editor->findChild<LookupTransport*>(QString(), Qt::FindDirectChildrenOnly))
        return *t;
    return *new LookupHttp(editor);
}

BookLookupResult lookupBook(QWidget* editor, const QString& isbnText)
{
    BookLookupResult r;
    const auto isbn = checkedInput(editor, isbnText, kBook);
    if (!isbn)
        return r;
    r.isbn = *isbn;
    LookupRun run(editor);
    try {
        lookupBook(lookupTransport(editor), LookupAddresses::fromSettings(), r.isbn, r.record,
                   run.chooser(LookupKind::Book), run.progress());
        r.outcome = trimBlanks(r.record.title).isEmpty() ? LookupOutcome::NotFound : LookupOutcome::Found;
    } catch (const LookupError& e) {
        run.failed(e);
        r.outcome = LookupOutcome::Failed;
    }
    return r;
}

PeriodicalLookupResult lookupPeriodical(QWidget* editor, const QString& issnText)
{
    PeriodicalLookupResult r;
    const auto issn = checkedInput(editor, issnText, kPeriodical);
    if (!issn)
        return r;
    r.issn = *issn;
    LookupRun run(editor);
    try {
        lookupPeriodical(lookupTransport(editor), LookupAddresses::fromSettings(), r.issn, r.record, r.className,
                         DM ? &DM->FDCon1 : nullptr, run.chooser(LookupKind::Periodical), run.progress());
        r.outcome = trimBlanks(r.record.title).isEmpty() ? LookupOutcome::NotFound : LookupOutcome::Found;
    } catch (const LookupError& e) {
        run.failed(e);
        r.outcome = LookupOutcome::Failed;
    } catch (const DbError& e) {
        run.failed(LookupError(LookupFailure::Other, e.text()));
        r.outcome = LookupOutcome::Failed;
    }
    return r;
}

void applyBookLookup(QWidget* editor, const BookLookupResult& result, bool adding)
{
    if (result.outcome == LookupOutcome::Refused)
        return;
    const BookRecord& b = result.record;
    emptyFields(editor, kBookFields, adding);
    // The title first: its change proposes the initials.
    setField(editor, "Edtbookname", b.title);
    setField(editor, "Edtwriter", b.writer);
    setField(editor, "Edtprice", b.price);
    setField(editor, "Cmbcbs", b.publisher);
    setField(editor, "Edtcbrq", b.date);
    setField(editor, "Edtpages", b.pages);
    setField(editor, "Cmbkaiben", b.format);
    setField(editor, "Edtfujian", b.attachment);
    setField(editor, "Cmbyuzhong", b.language);
    setField(editor, "Edtflh", b.classCode);
    setField(editor, "Edtbooklb", b.category);
    setField(editor, "Edtmemo", b.memo);
    if (result.outcome == LookupOutcome::Failed)
        return;
    setField(editor, "Edtmemo", bookMemoCleanUp(b.memo));
    setField(editor, "Edtisbn", result.isbn);
    if (!trimBlanks(fieldText(editor, "Edtbookname")).isEmpty()) {
        focusField(editor, "Edtbookid");
        return;
    }
    emptyFields(editor, kBookFields, adding);
    focusField(editor, kBook.searchField);
    info(editor, QString::fromUtf8(kBook.notFound), QStringLiteral("提醒"));
}

void applyPeriodicalLookup(QWidget* editor, const PeriodicalLookupResult& result, bool adding)
{
    if (result.outcome == LookupOutcome::Refused)
        return;
    const PeriodicalRecord& p = result.record;
    emptyFields(editor, kPeriodicalFields, adding);
    setField(editor, "Edtqikanname", p.title);
    setField(editor, "Edtzhubian", p.editor);
    setField(editor, "Edtprice", p.price);
    setField(editor, "Cmbcbs", p.publisher);
    setField(editor, "Edtpages", p.pages);
    setField(editor, "Cmbkaiben", p.format);
    setField(editor, "Edtfujian", p.attachment);
    setField(editor, "Cmbyuzhong", p.language);
    setField(editor, "Edtflh", p.classCode);
    setField(editor, "Edtflmc", result.className);
    setField(editor, "Edtmemo", p.memo);
    if (result.outcome == LookupOutcome::Failed)
        return;
    setField(editor, "Edtissn", result.issn);
    if (!trimBlanks(fieldText(editor, "Edtqikanname")).isEmpty()) {
        focusField(editor, "Edtqikanid");
        return;
    }
    emptyFields(editor, kPeriodicalFields, adding);
    focusField(editor, kPeriodical.searchField);
    info(editor, QString::fromUtf8(kPeriodical.notFound), QStringLiteral("提醒"));
}

} // namespace zorvik
