/*
 * Builds the search dialogs of the loss, withdrawal and deposit lists. A constructor hands its
 * RecordGrid to the base, adds input fields tied to the SQL columns they filter, and calls
 * finishLayout after the last one. The grids come from the same functions that define the browses,
 * and target returns the model those browses show, so search and list agree on tables, joins and
 * columns. Labels, object names and some columns switch between books and periodicals by the item
 * table.
 */
#include "queries/ui/RecordSearchDialogs.h"

#include "catalogue/ItemOperations.h"
#include "circulation/Fines.h"
#include "shared/TDM.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/QuickEntryBox.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>

namespace zorvik {

namespace {
bool isBook(const ItemTables& t) { return t.items == QStringLiteral("book"); }
// Joined tables share column names, such as the item number in the losses and item tables; without
// the table in front such a name would be ambiguous.
QString column(const QString& table, const QString& name) { return table + QLatin1Char('.') + name; }
QString column(const QString& table, const char* name) { return column(table, QString::fromLatin1(name)); }

// A fixed single border with only the close box.
void fixBorder(QDialog* d) { d->layout()->setSizeConstraint(QLayout::SetFixedSize); }
} // namespace

// Takes the grid by value and moves it in, since callers pass a freshly built one; grid_ then
// belongs to the dialog.
RecordSearchDialog::RecordSearchDialog(const QString& caption, RecordGrid grid, QWidget* parent)
    : SearchDialog(caption, parent), grid_(std::move(grid))
{
}

QueryModel* RecordSearchDialog::target() { return &DM->FDQuery1; }

// The caller gives complete column names, because the loss search needs them with their table and
// the deposit search, with one table, without. The edit for the reader number is returned.
QLineEdit* RecordSearchDialog::addReaderFields(const QString& number, const QString& name, const QString& sex,
                                               const QString& category, const QString& department)
{
    QLineEdit* reader = addTextEdit(QStringLiteral("读者编号"), QStringLiteral("Edtdzbh"), number);
    addTextEdit(QStringLiteral("读者姓名"), QStringLiteral("Edtdzxm"), name);
    // The choices are a fixed pair, while the category and department combos below name a table
    // and column to take theirs from.
    addTextCombo(QStringLiteral("性    别"), QStringLiteral("Cmbsex"), sex, QString(), QString(),
                 {QStringLiteral("男"), QStringLiteral("女")});
    installQuickEntry(addTextCombo(QStringLiteral("读者类别"), QStringLiteral("Cmbdzlb"), category, QStringLiteral("dzlb"),
                                   QStringLiteral("lbmc")),
                      QuickEntryField::ReaderCategory);
    installQuickEntry(addTextCombo(QStringLiteral("单位或部门"), QStringLiteral("Cmbdwbm"), department,
                                   QStringLiteral("dzbm"), QStringLiteral("bmmc")),
                      QuickEntryField::Department);
    // F8 only fills the number: the operator still presses 查询.
    new IcCardReader(this, reader, {QString(), false});
    return reader;
}

void RecordSearchDialog::addOperator(const QString& label, const QString& objectName, const QString& col)
{
    // The operator names on offer come from column czy of table pass; col is the column being
    // searched.
    addTextCombo(label, objectName, col, QStringLiteral("pass"), QStringLiteral("czy"));
}

LossSearchDialog::LossSearchDialog(const ItemTables& t, QWidget* parent)
    : RecordSearchDialog(QStringLiteral("遗失%1资料查询").arg(t.kindName), lossGrid(t), parent)
{
    const bool book = isBook(t);
    const QString noun = t.kindName;
    // The name of the matching browse window plus "_search", both built from the losses table's
    // name.
    setObjectName(QStringLiteral("Tfrmviewall") + t.losses + QStringLiteral("_search"));
    // Number, fine, dates and operators are filtered in the losses table; title, author and price
    // belong to the item table.
    addTextEdit(noun + QStringLiteral("编号"), book ? QStringLiteral("Edttsbh") : QStringLiteral("Edtqkbh"),
                column(t.losses, t.number));
    addTextEdit(noun + QStringLiteral("名称"), book ? QStringLiteral("Edttsmc") : QStringLiteral("Edtqkmc"),
                column(t.items, t.title));
    addTextEdit(book ? QStringLiteral("ISBN 号") : QStringLiteral("ISSN 号"),
                book ? QStringLiteral("Edtisbn") : QStringLiteral("Edtissn"), column(t.items, t.isbn));
    addTextEdit(book ? QStringLiteral("译 作 者") : QStringLiteral("主    编"),
                book ? QStringLiteral("Edtwriter") : QStringLiteral("Edtzhubian"), column(t.items, t.author));
    addNumber(noun + QStringLiteral("价格"), QStringLiteral("Cmbprice_tj"), QStringLiteral("Edtprice"),
              column(t.items, t.price), true, QStringLiteral("请输入%1价格！").arg(noun));
    // The reader's number is taken from the loss itself, the other details from the joined reader
    // row, so they match what that row holds now.
    addReaderFields(column(t.losses, "dzbh"), QStringLiteral("reader.dzxm"), QStringLiteral("reader.dzxb"),
                    QStringLiteral("reader.dzlb"), QStringLiteral("reader.dzbm"));
    addOperator(QStringLiteral("借出经手"), QStringLiteral("Cmbjcjsr"), column(t.losses, t.loanOperator));
    addNumber(QStringLiteral("罚款金额"), QStringLiteral("Cmbfkje_tj"), QStringLiteral("Edtfkje"), column(t.losses, "fkje"),
              true, QStringLiteral("请输入罚款金额！"));
    // The payment ways come from fineWays as a fixed list, not from a lookup table.
    addTextCombo(QStringLiteral("罚金支付"), QStringLiteral("Cmbfjzf"), column(t.losses, "fjzf"), QString(), QString(), fineWays());
    addOperator(QStringLiteral("处理经手"), QStringLiteral("Cmbcljsr"), column(t.losses, "cljsr"));
    addDateRange(QStringLiteral("处理日期"), QStringLiteral("Chk_clrq"), QStringLiteral("CL_DT1"), QStringLiteral("CL_DT2"),
                 column(t.losses, "clrq"));
    addDateRange(QStringLiteral("借出日期"), QStringLiteral("Chk_jcrq"), QStringLiteral("JC_DT1"), QStringLiteral("JC_DT2"),
                 column(t.losses, t.loanDate));
    addDateRange(QStringLiteral("应还日期"), QStringLiteral("Chk_yhrq"), QStringLiteral("YH_DT1"), QStringLiteral("YH_DT2"),
                 column(t.losses, "yhrq"));
    finishLayout();
    // Only the book dialog gets the fixed size. fixBorder uses the dialog's layout without a null
    // check, so it has to follow finishLayout.
    if (book)
        fixBorder(this);
}

Tfrmviewalllostbook_search::Tfrmviewalllostbook_search(QWidget* parent) : LossSearchDialog(bookTables(), parent) {}
Tfrmviewalllostqikan_search::Tfrmviewalllostqikan_search(QWidget* parent) : LossSearchDialog(qikanTables(), parent) {}

// The conditions fall on two tables: operator, reason, remark, number and date of the withdrawal
// on w, the rest on the item through the item helper.
WithdrawalSearchDialog::WithdrawalSearchDialog(const ItemTables& t, QWidget* parent)
    : RecordSearchDialog(QStringLiteral("注销%1查询").arg(t.kindName), withdrawalGrid(t), parent)
{
    const bool book = isBook(t);
    const QString noun = t.kindName;
    const QString& w = t.withdrawals;
    const auto item = [&t](const char* name) { return column(t.items, name); };
    // Written out because these names say zhubook and zhuqikan, while the browses use zhuxiao plus
    // the table name; they cannot be derived from it.
    setObjectName(book ? QStringLiteral("Tfrmviewallzhubook_search") : QStringLiteral("Tfrmviewallzhuqikan_search"));
    addOperator(QStringLiteral("注销经手"), QStringLiteral("Cmbzxjsr"), column(w, "zxjsr"));
    addTextEdit(QStringLiteral("注销原因"), QStringLiteral("Edtzxyy"), column(w, "zxyy"));
    addTextEdit(QStringLiteral("备    注"), QStringLiteral("Edtbz"), column(w, "bz"));
    addTextEdit(noun + QStringLiteral("编号"), book ? QStringLiteral("Edttsbh") : QStringLiteral("Edtqkbh"),
                column(w, t.number));
    addTextEdit(noun + QStringLiteral("名称"), book ? QStringLiteral("Edttsmc") : QStringLiteral("Edtqkmc"),
                column(t.items, t.title));
    // The list has no column for pyjm, but the search can still use it, because the condition runs
    // against the item table and not against the displayed columns.
    addTextEdit(book ? QStringLiteral("书名首拼") : QStringLiteral("刊名首拼"), QStringLiteral("Edtspell"), item("pyjm"));
    addTextEdit(book ? QStringLiteral(" ISBN 号") : QStringLiteral(" ISSN 号"),
                book ? QStringLiteral("Edtisbn") : QStringLiteral("Edtissn"), column(t.items, t.isbn));
    addTextEdit(book ? QStringLiteral("译 作 者") : QStringLiteral("主    编"),
                book ? QStringLiteral("Edtwriter") : QStringLiteral("Edtzhubian"), column(t.items, t.author));
    addTextEdit(QStringLiteral("分 类 号"), QStringLiteral("Edtflh"), item("flh"));
    // The category sits in a different column for each kind: tslb for books, flmc for periodicals.
    addTextEdit(book ? QStringLiteral("书籍类别") : QStringLiteral("分类名称"), QStringLiteral("Edtflmc"),
                item(book ? "tslb" : "flmc"));
    installQuickEntry(addTextCombo(QStringLiteral("出 版 社"), QStringLiteral("Cmbcbs"), item("cbs"),
                                   QStringLiteral("publish"), QStringLiteral("cbs")),
                      QuickEntryField::Publisher);
    // Mirrors the columns of withdrawalGrid: a publication date for books; issue, total issues and
    // publishing cycle for periodicals.
    if (book) {
        addTextEdit(QStringLiteral("出版日期"), QStringLiteral("Edtcbrq"), item("cbrq"));
    } else {
        addTextEdit(QStringLiteral("期刊刊次"), QStringLiteral("Edtqkkc"), item("qkkc"));
        addTextEdit(QStringLiteral("总刊次数"), QStringLiteral("Edtzkcs"), item("zkcs"));
        addTextCombo(QStringLiteral("出版周期"), QStringLiteral("Cmbcbzq"), item("cbzq"), QStringLiteral("zhouqi"),
                     QStringLiteral("cbzq"));
    }
    addNumber(noun + QStringLiteral("价格"), QStringLiteral("Cmbprice_tj"), QStringLiteral("Edtprice"),
              column(t.items, t.price), true, QStringLiteral("请输入%1价格！").arg(noun));
    // tskb is both the column searched for books and the table the choices come from. Periodicals
    // search their own column kaiben but share that table; the language field below works the same
    // way with tsyz.
    addTextCombo(book ? QStringLiteral("书籍开本") : QStringLiteral("期刊开本"), QStringLiteral("Cmbkaiben"),
                 item(book ? "tskb" : "kaiben"), QStringLiteral("tskb"), QStringLiteral("kaiben"));
    addTextCombo(book ? QStringLiteral("书籍语种") : QStringLiteral("期刊语种"), QStringLiteral("Cmbyuzhong"),
                 item(book ? "tsyz" : "yuzhong"), QStringLiteral("tsyz"), QStringLiteral("yuzhong"));
    addTextEdit(QStringLiteral("附    件"), QStringLiteral("Edtfujian"), item("fujian"));
    installQuickEntry(addTextCombo(QStringLiteral("存放书架"), QStringLiteral("Cmbcfsj"), item("cfsj"),
                                   QStringLiteral("place"), QStringLiteral("placename")),
                      QuickEntryField::Shelf);
    // False here, where the prices and fines pass true: times lent is a plain count, not an amount
    // of money.
    addNumber(QStringLiteral("借出次数"), QStringLiteral("Cmbjccs_tj"), QStringLiteral("Edtjccs"), item("jccs"), false,
              QStringLiteral("请输入借出次数！"));
    addOperator(QStringLiteral("登 记 人"), QStringLiteral("Cmbdjr"), item("djr"));
    addTextEdit(QStringLiteral("内容提要"), QStringLiteral("Edtnrty"), item("nrty"));
    // The withdrawal date lies in the withdrawals table, the registration date below in the
    // item's.
    addDateRange(QStringLiteral("注销日期"), QStringLiteral("Chk_zxrq"), QStringLiteral("ZX_DT1"), QStringLiteral("ZX_DT2"),
                 column(w, "zxrq"));
    addDateRange(QStringLiteral("登记日期"), QStringLiteral("Chk_djrq"), QStringLiteral("DJ_DT1"), QStringLiteral("DJ_DT2"),
                 item("djrq"));
    finishLayout();
    fixBorder(this);
}

Tfrmviewallzhubook_search::Tfrmviewallzhubook_search(QWidget* parent) : WithdrawalSearchDialog(bookTables(), parent) {}
Tfrmviewallzhuqikan_search::Tfrmviewallzhuqikan_search(QWidget* parent) : WithdrawalSearchDialog(qikanTables(), parent) {}

Tfrmviewallreaderyajin_search::Tfrmviewallreaderyajin_search(QWidget* parent)
    : RecordSearchDialog(QStringLiteral("读者押金充退查询系统"), depositGrid(), parent)
{
    setObjectName(QStringLiteral("Tfrmviewallreaderyajin_search"));
    // Plain column names are enough, since depositGrid reads the single table chongzhi, which
    // holds the reader's details itself.
    addReaderFields(QStringLiteral("dzbh"), QStringLiteral("dzxm"), QStringLiteral("dzxb"), QStringLiteral("dzlb"),
                    QStringLiteral("dzbm"));
    addNumber(QStringLiteral("充退金额"), QStringLiteral("Cmbczje_tj"), QStringLiteral("Edtczje"), QStringLiteral("czje"), true,
              QStringLiteral("请输入充退金额！"));
    addOperator(QStringLiteral("经 手 人"), QStringLiteral("Cmbczjsr"), QStringLiteral("czjsr"));
    // The remark is stored as shuming here, while the withdrawal search finds its remark in bz.
    addTextEdit(QStringLiteral("备    注"), QStringLiteral("Edtbz"), QStringLiteral("shuming"));
    addDateRange(QStringLiteral("充退日期"), QStringLiteral("Chk_czrq"), QStringLiteral("Cz_DT1"), QStringLiteral("Cz_DT2"),
                 QStringLiteral("czrq"));
    finishLayout();
    fixBorder(this);
}

} // namespace zorvik
