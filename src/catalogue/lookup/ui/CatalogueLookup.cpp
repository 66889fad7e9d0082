#include "catalogue/lookup/ui/CatalogueLookup.h"

#include "catalogue/lookup/LookupEngine.h"
#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupText.h"
#include "catalogue/lookup/ui/LookupBusy.h"
#include "catalogue/lookup/ui/LookupHitList.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/InstallSettings.h"
#include "shared/QuickEntry.h"
#include "shared/TDM.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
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

// With no service address the lookup cannot start: say where it is set
// before anything in the form changes.
bool addressesSet(QWidget* editor)
{
    const QStringList missing = LookupAddresses::fromSettings().missingKeys();
    if (missing.isEmpty())
        return true;
    warn(editor, QStringLiteral("联网检索还没有设置服务地址，无法检索！请在程序文件夹中的设置文件%1的"
                                "[lookup]一节中填写%2。")
                     .arg(InstallSettings::fileName(), missing.join(QStringLiteral("和"))));
    return false;
}

QString cancelledText() { return QStringLiteral("联网检索已取消！"); }

// The editor's transport as the stages see it: once the operator cancels, the
// running request ends and no later stage sends another, so that nothing
// found afterwards reaches the form.
class CancellableTransport : public LookupTransport {
public:
    explicit CancellableTransport(LookupTransport& inner) : inner_(inner) {}
    QString post(const QString& address, const FormFields& fields) override
    {
        refuseWhenCancelled();
        QString page = inner_.post(address, fields);
        refuseWhenCancelled();
        return page;
    }
    void cancel() override
    {
        cancelled_ = true;
        inner_.cancel();
    }
    bool running() const override { return inner_.running(); }
    bool cancelled() const { return cancelled_; }

private:
    void refuseWhenCancelled() const
    {
        if (cancelled_)
            throw LookupError(LookupFailure::Other, cancelledText());
    }
    LookupTransport& inner_;
    bool cancelled_ = false;
};

// The box layout that holds the widget, searched from the host's layout down.
QBoxLayout* boxHolding(QLayout* layout, QWidget* w)
{
    if (!layout)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(w) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* inner = boxHolding(layout->itemAt(i)->layout(), w))
            return inner;
    return nullptr;
}

// What a lookup holds while it runs: the busy window, the cursor, the bar and
// the one button left to press, 取消.
class LookupRun {
public:
    explicit LookupRun(QWidget* editor)
        : editor_(editor), busy_(editor), bar_(editor->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))),
          transport_(lookupTransport(editor))
    {
        wait_.emplace();
        if (bar_) {
            bar_->setRange(0, 20);
            bar_->setValue(2);
            bar_->show();
        }
        addCancelButton();
    }
    ~LookupRun()
    {
        delete cancel_;
        if (bar_) {
            bar_->setValue(0);
            bar_->hide();
        }
    }
    LookupTransport& transport() { return transport_; }
    bool cancelled() const { return transport_.cancelled(); }
    LookupProgress progress()
    {
        return [bar = bar_](int position) {
            if (bar && position > 0)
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
    // Shows the failure; the form stays as it was before the lookup.
    void failed(const LookupError& e)
    {
        wait_.reset();
        if (!editor_)
            return;
        if (e.kind() == LookupFailure::Other)
            error(editor_, lookupErrorMessage(e));
        else
            warn(editor_, lookupErrorMessage(e));
    }

    // False when the editor went away under the lookup: nothing may touch it.
    bool editorAlive() const { return editor_; }

private:
    // Beside the bar, made after the window went busy so that it alone stays
    // enabled. It never takes the focus: a scanner's Enter must not press it.
    void addCancelButton()
    {
        QWidget* host = bar_ ? bar_->parentWidget() : editor_.data();
        cancel_ = new QPushButton(QStringLiteral("取消"), host);
        cancel_->setObjectName(QStringLiteral("BtnLookupCancel"));
        cancel_->setToolTip(QStringLiteral("停止联网检索，表单保持检索前的内容"));
        cancel_->setAutoDefault(false);
        cancel_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(cancel_, &QPushButton::clicked, cancel_, [this] { transport_.cancel(); });
        if (QBoxLayout* box = bar_ ? boxHolding(host->layout(), bar_) : nullptr)
            box->insertWidget(box->indexOf(bar_) + 1, cancel_);
        else if (bar_)
            cancel_->move(bar_->geometry().topRight() + QPoint(4, 0));
        cancel_->show();
    }

    QPointer<QWidget> editor_;
    LookupBusy busy_;
    QPointer<QProgressBar> bar_;
    CancellableTransport transport_;
    QPointer<QPushButton> cancel_;
    std::optional<Hourglass> wait_;
};

// Checks the input, runs `stages` with the window busy, shows a failure;
// the outcome and key go into `result`.
template <typename Result, typename Stages>
void runLookup(QWidget* editor, const QString& text, const KindTexts& k, LookupKind kind, Result& result,
               QString& key, Stages stages)
{
    const auto checked = checkedInput(editor, text, k);
    if (!checked)
        return;
    if (!addressesSet(editor))
        return;
    key = *checked;
    LookupRun run(editor);
    try {
        stages(run.transport(), run.chooser(kind), run.progress());
        result.outcome = trimBlanks(result.record.title).isEmpty() ? LookupOutcome::NotFound : LookupOutcome::Found;
    } catch (const LookupError& e) {
        // The operator stopped it: no message, and the form stays as it was.
        if (!run.cancelled())
            run.failed(e);
        result.outcome = LookupOutcome::Failed;
    } catch (const DbError& e) {
        run.failed(LookupError(LookupFailure::Other, e.text()));
        result.outcome = LookupOutcome::Failed;
    }
    if (!run.editorAlive() || run.cancelled())
        result.outcome = LookupOutcome::Refused;
}

// Empties the fields, writes the values found (title first: its change
// proposes the initials) and finishes: the key into the ISBN/ISSN field and
// the focus on the number, or everything emptied and "not found". A lookup
// that failed or was refused writes nothing: what the operator typed before
// it is not lost because a network or a server failed.
void applyFields(QWidget* editor, const QList<QPair<const char*, QString>>& values, LookupOutcome outcome,
                 bool adding, const std::initializer_list<const char*>& lookupFields, const KindTexts& k,
                 const char* keyField, const QString& key, const char* numberField)
{
    if (outcome == LookupOutcome::Refused || outcome == LookupOutcome::Failed)
        return;
    emptyFields(editor, lookupFields, adding);
    for (const auto& [name, value] : values)
        setField(editor, name, value);
    setField(editor, keyField, key);
    if (outcome == LookupOutcome::Found) {
        focusField(editor, numberField);
        return;
    }
    emptyFields(editor, lookupFields, adding);
    focusField(editor, k.searchField);
    info(editor, QString::fromUtf8(k.notFound), QStringLiteral("提醒"));
}

// The price as the editor's price field takes it: an amount, or the amount a
// text such as "42.00元" begins with; anything else is no price found.
QString acceptedPrice(const QString& found)
{
    qint64 cents = 0;
    if (parseCents(found, &cents))
        return found;
    static const QRegularExpression leadingAmount(QStringLiteral("^\\s*([0-9]{1,13}(\\.[0-9]{1,4})?)(?![0-9.])"));
    if (const auto m = leadingAmount.match(found); m.hasMatch())
        return m.captured(1);
    return QStringLiteral("0");
}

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
    runLookup(editor, isbnText, kBook, LookupKind::Book, r, r.isbn,
              [&](LookupTransport& http, const HitChooser& choose, const LookupProgress& progress) {
                  lookupBook(http, LookupAddresses::fromSettings(), r.isbn, r.record, choose, progress);
              });
    return r;
}

PeriodicalLookupResult lookupPeriodical(QWidget* editor, const QString& issnText)
{
    PeriodicalLookupResult r;
    runLookup(editor, issnText, kPeriodical, LookupKind::Periodical, r, r.issn,
              [&](LookupTransport& http, const HitChooser& choose, const LookupProgress& progress) {
                  lookupPeriodical(http, LookupAddresses::fromSettings(), r.issn, r.record,
                                   r.className, DM ? &DM->FDCon1 : nullptr, choose, progress);
              });
    return r;
}

void applyBookLookup(QWidget* editor, const BookLookupResult& result, bool adding)
{
    const BookRecord& b = result.record;
    applyFields(editor,
                {{"Edtbookname", b.title}, {"Edtwriter", b.writer}, {"Edtprice", acceptedPrice(b.price)},
                 {"Cmbcbs", quickEntryAcceptable(b.publisher)},
                 {"Edtcbrq", b.date}, {"Edtpages", b.pages}, {"Cmbkaiben", b.format}, {"Edtfujian", b.attachment},
                 {"Cmbyuzhong", b.language}, {"Edtflh", b.classCode}, {"Edtbooklb", b.category},
                 {"Edtmemo", bookMemoCleanUp(b.memo)}},
                result.outcome, adding, kBookFields, kBook, "Edtisbn", result.isbn, "Edtbookid");
}

void applyPeriodicalLookup(QWidget* editor, const PeriodicalLookupResult& result, bool adding)
{
    const PeriodicalRecord& p = result.record;
    applyFields(editor,
                {{"Edtqikanname", p.title}, {"Edtzhubian", p.editor}, {"Edtprice", acceptedPrice(p.price)},
                 {"Cmbcbs", quickEntryAcceptable(p.publisher)},
                 {"Edtpages", p.pages}, {"Cmbkaiben", p.format}, {"Edtfujian", p.attachment},
                 {"Cmbyuzhong", p.language}, {"Edtflh", p.classCode}, {"Edtflmc", result.className},
                 {"Edtmemo", p.memo}},
                result.outcome, adding, kPeriodicalFields, kPeriodical, "Edtissn", result.issn, "Edtqikanid");
}

} // namespace zorvik
