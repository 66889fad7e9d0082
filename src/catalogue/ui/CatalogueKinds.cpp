/*
 * Builds the two constant descriptions, one for books and one for periodicals, that let the same
 * catalogue windows serve both. Each is filled by a lambda on the first call of bookKind() or
 * qikanKind() and returned by reference, so later calls give the same object. The editor's fields
 * come from small helpers that wrap one another: a line or combo box is made first, then changed
 * to upper case or given a pick button. No window is created while a kind is built; it stores
 * factories and the addresses of shared flags for later use. The online lookups are separate
 * statics, which the kinds reach by pointer.
 */
#include "catalogue/ui/CatalogueKinds.h"

#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage_add.h"
#include "catalogue/books/Tfrmbookmanage_in_excel.h"
#include "catalogue/books/Tfrmbookmanage_search.h"
#include "catalogue/books/Tfrmbookzhuxiao.h"
#include "catalogue/books/Tfrmsetbooklb.h"
#include "catalogue/books/Tfrmsetkaiben.h"
#include "catalogue/books/Tfrmsetplace.h"
#include "catalogue/books/Tfrmsetpublish.h"
#include "catalogue/books/Tfrmsetyuzhong.h"
#include "catalogue/lookup/ui/CatalogueLookup.h"
#include "catalogue/periodicals/Tfrmqikanmanage_add.h"
#include "catalogue/periodicals/Tfrmqikanmanage_in_excel.h"
#include "catalogue/periodicals/Tfrmqikanmanage_search.h"
#include "catalogue/periodicals/Tfrmqikanzhouqi_set.h"
#include "catalogue/periodicals/Tfrmqikanzhuxiao.h"
#include "shared/report/LentTemp.h"
#include "shared/state.h"

namespace zorvik {

namespace {

// Window must derive from QDialog and be constructible from a parent alone. Its full header has to
// be included here, because the conversion to QDialog* does not compile on a forward declaration.
// Each call of the returned function makes a new window.
template <class Window>
std::function<QDialog*(QWidget*)> opener()
{
    return [](QWidget* parent) -> QDialog* { return new Window(parent); };
}

// The label goes through fromUtf8 because it holds Chinese text; control and column names are
// plain ASCII, for which Latin-1 is enough. The kind keeps its default, Line, which combo(),
// upper() and date() then overwrite.
EditorField line(const char* control, const char* label, const char* column, bool required = false)
{
    EditorField f;
    f.control = QLatin1String(control);
    f.label = QString::fromUtf8(label);
    f.column = QLatin1String(column);
    f.required = required;
    return f;
}

// Two columns are involved: `column` is where the item keeps the value, `tableColumn` of `table`
// supplies the choices. They can differ: the book's Cmbkaiben is stored in tskb but lists kaiben
// from the table tskb, while the periodical's is stored in kaiben and lists the same source. A
// combo made here is not required, since the flag is not passed on to line().
EditorField combo(const char* control, const char* label, const char* column, const char* table,
                  const char* tableColumn)
{
    EditorField f = line(control, label, column);
    f.kind = EditorField::Combo;
    f.listTable = QLatin1String(table);
    f.listColumn = QLatin1String(tableColumn);
    return f;
}

// Takes the finished field by value and adds only the pick members, so control, column and kind
// survive whichever helper made it. Either flag pointer may be null, as forBook is for the
// periodical's Cmbcbzq, so code using them has to check first.
EditorField picked(EditorField f, const char* button, const char* hint, const char* right, bool* forBook,
                   bool* forQikan, std::function<QDialog*(QWidget*)> open)
{
    f.pickButton = QLatin1String(button);
    f.pickHint = QString::fromUtf8(hint);
    f.pickRight = QLatin1String(right);
    f.pickForBook = forBook;
    f.pickForQikan = forQikan;
    f.openPicker = std::move(open);
    return f;
}

// Replaces the kind outright, so it belongs around line(); around combo() it would turn the combo
// box into a text field while its list source stayed set.
EditorField upper(EditorField f)
{
    f.kind = EditorField::Upper;
    return f;
}

EditorField date(const char* control, const char* label, const char* column)
{
    EditorField f = line(control, label, column);
    f.kind = EditorField::Date;
    return f;
}

} // namespace

// Returns a changeable reference to the one stored function. The book kind keeps its address, not
// a copy, so a function assigned here later is also the one the kind calls.
CatalogueLookup& bookLookup()
{
    // The lookup result goes straight into the apply step, together with the editor's mode, so
    // filling the fields can differ between adding and modifying. The code is passed on exactly as
    // received.
    static CatalogueLookup lookup = [](CatalogueEditor& editor, const QString& code) {
        applyBookLookup(&editor, lookupBook(&editor, code), editor.adding());
    };
    return lookup;
}

// The periodical counterpart has its own static, so replacing one lookup leaves the other as it
// was.
CatalogueLookup& qikanLookup()
{
    static CatalogueLookup lookup = [](CatalogueEditor& editor, const QString& code) {
        applyPeriodicalLookup(&editor, lookupPeriodical(&editor, code), editor.adding());
    };
    return lookup;
}

// The reference stays valid until static objects are destroyed, which matters because
// CatalogueEditor keeps it as a member. The filling lambda must not call bookKind() again, even
// indirectly: re-entering the initialisation of a static is undefined behaviour. Storing the
// editor and dialog factories without running them keeps to that.
const CatalogueKind& bookKind()
{
    static const CatalogueKind k = [] {
        CatalogueKind k;
        k.tables = &bookTables();
        k.numbering = NumberedRecord::Book;
        k.noun = QStringLiteral("图书");
        k.kind = QStringLiteral("book");
        // This and the isbn, author and categoryName entries repeat columns from the field list
        // below. The editor finds its controls by column, so a renamed column has to change in
        // both places.
        k.price = QStringLiteral("tsjg");
        k.isbn = QStringLiteral("isbn");
        k.author = QStringLiteral("yzz");
        k.categoryName = QStringLiteral("tslb");
        k.listName = QStringLiteral("Tfrmbookmanage");
        k.listCaption = QStringLiteral("图书资料管理");
        k.treeRoot = QStringLiteral("书籍分类表");
        k.treeWidthColumn = QStringLiteral("bookmanage_treeview_width");
        // Has no trailing underscore, because right() inserts one: right("add") gives
        // sjgl_bookmanage_add.
        k.rightPrefix = QStringLiteral("sjgl_bookmanage");
        k.lentRight = QStringLiteral("view_lentbook");
        // The kind is const but the flags behind these pointers are not. They are shared by
        // whoever uses the kind, and the add mode must be set before the editor is opened.
        k.addMode = &BookAddMode;
        k.searchForManage = &BookSearchForManage;
        k.lentOneItem = &LentBookOneItem;
        // DM is read at each call, not when the kind is built, so the kind can be created before
        // the data module exists. The member is a plain function pointer, so this lambda cannot
        // capture anything.
        k.listModel = [] { return &DM->FDQy_Book; };
        k.openSearch = opener<Tfrmbookmanage_search>();
        k.openImport = &openBookImport;
        k.printItemName = QStringLiteral("Pop_PrintAllBook");
        k.labelsSql = LentTempSql::bookLabels;
        k.singleName = QStringLiteral("Tfrmbookzhuxiao");
        k.batchName = QStringLiteral("Tfrmbookzhuxiao_bookinfo");
        k.batchCaption = QStringLiteral("准备要注销的图书 ");
        // The order is fixed: number, title, author, publisher, ISBN, status. infoNames follows it
        // position by position.
        k.infoLabels = {QStringLiteral("图书编号："), QStringLiteral("图书名称："), QStringLiteral("译 作 者："),
                        QStringLiteral("出 版 社："), QStringLiteral("ISBN 号："),  QStringLiteral("图书状态：")};
        k.infoNames = {QStringLiteral("Lbltsbh"), QStringLiteral("Lbltsmc"), QStringLiteral("Lblwriter"),
                       QStringLiteral("Lblcbs"),  QStringLiteral("Lblisbn"), QStringLiteral("Lbltszt")};
        // ISBN is third here but fifth in infoLabels, so an index into one list does not fit the
        // other.
        k.batchColumns = {QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("ISBN号"),
                          QStringLiteral("译作者"),   QStringLiteral("出版社"),   QStringLiteral("图书状态")};
        // Matched to batchColumns by position, so a new column needs a width too. The six add up
        // to 588.
        k.batchWidths = {86, 140, 96, 90, 116, 60};
        k.createSingle = [](QWidget* p, std::function<void()> r) -> SingleWithdrawalDialog* {
            return new Tfrmbookzhuxiao(p, std::move(r));
        };
        k.createBatch = [](QWidget* p, std::function<void()> r) -> BatchWithdrawalDialog* {
            return new Tfrmbookzhuxiao_bookinfo(p, std::move(r));
        };
        k.createEditor = [](QWidget* p) -> CatalogueEditor* { return new Tfrmbookmanage_add(p); };
        k.editorName = QStringLiteral("Tfrmbookmanage_add");
        k.lookupGroup = QStringLiteral("输入或扫描图书ISBN号从互联网检索图书资料");
        k.lookupLabel = QStringLiteral("ISBN号检索");
        k.lookupEdit = QStringLiteral("EdtsearchIsbn");
        k.lookupButton = QStringLiteral("联网检索图书资料(&F)");
        k.numberHint = QStringLiteral("自动生成图书编号");
        k.registrarRight = QStringLiteral("sjgl_bookmanage_add_edit_djr");
        k.lookup = &bookLookup();
        // The sequence is both the form's layout and the Enter chain, so moving an entry changes
        // how the keyboard walks through the form. Columns must be unique within a kind, because
        // the editor keeps its controls in a map by column. The pick entries name both a book and
        // a periodical flag, since the same pick windows serve both editors.
        k.fields = {
            line("Edtbookid", "图书编号", "tsbh", true),
            line("Edtbookname", "图书名称", "tsmc", true),
            line("Edtpyjm", "拼音简码", "pyjm"),
            line("Edtwriter", "译 作 者", "yzz"),
            line("Edtisbn", "ISBN 号", "isbn"),
            picked(combo("Cmbcbs", "出 版 社", "cbs", "publish", "cbs"), "BtnSelectPublish", "点击选择出版社",
                   "set_publish", &PublishForBookEdit, &PublishForQikanEdit, opener<Tfrmsetpublish>()),
            line("Edtcbrq", "出版日期", "cbrq"),
            picked(upper(line("Edtflh", "分 类 号", "flh")), "BtnSelectBooklb", "点击选择图书类别", "set_booklb",
                   &BooklbForBookEdit, &BooklbForQikanEdit, opener<Tfrmsetbooklb>()),
            line("Edtbooklb", "书籍类别", "tslb"),
            line("Edtprice", "图书价格", "tsjg", true),
            picked(combo("Cmbkaiben", "书籍开本", "tskb", "tskb", "kaiben"), "BtnSelectKaiben", "点击选择书籍开本",
                   "set_kaiben", &KaibenForBookEdit, &KaibenForQikanEdit, opener<Tfrmsetkaiben>()),
            picked(combo("Cmbyuzhong", "书籍语种", "tsyz", "tsyz", "yuzhong"), "BtnSelectYuzhong", "点击选择图书语种",
                   "set_yuzhong", &YuzhongForBookEdit, &YuzhongForQikanEdit, opener<Tfrmsetyuzhong>()),
            line("Edtpages", "图书页数", "tsys"),
            line("Edtfujian", "附    件", "fujian"),
            picked(combo("Cmbplace", "存放书架", "cfsj", "place", "placename"), "BtnSelectPlace",
                   "点击选择图书存放书架", "set_place", &PlaceForBookEdit, &PlaceForQikanEdit, opener<Tfrmsetplace>()),
            line("Edtjccs", "借出次数", "jccs", true),
            date("DTRegdate", "登记日期", "djrq"),
            combo("Cmbdjr", "登 记 人", "djr", "pass", "czy"),
            line("Edttszt", "图书状态", "zt"),
        };
        return k;
    }();
    return k;
}

const CatalogueKind& qikanKind()
{
    static const CatalogueKind k = [] {
        CatalogueKind k;
        k.tables = &qikanTables();
        // Needed because the default is Book; without it periodicals would draw on the book
        // numbering.
        k.numbering = NumberedRecord::Periodical;
        k.noun = QStringLiteral("期刊");
        k.kind = QStringLiteral("qikan");
        k.price = QStringLiteral("qkjg");
        k.isbn = QStringLiteral("issn");
        k.author = QStringLiteral("zhubian");
        k.categoryName = QStringLiteral("flmc");
        k.listName = QStringLiteral("Tfrmqikanmanage");
        k.listCaption = QStringLiteral("期刊资料管理");
        k.treeRoot = QStringLiteral("期刊分类表");
        k.treeWidthColumn = QStringLiteral("qikanmanage_treeview_width");
        k.rightPrefix = QStringLiteral("sjgl_qikanmanage");
        k.lentRight = QStringLiteral("view_lentqikan");
        k.addMode = &QikanAddMode;
        k.searchForManage = &QikanSearchForManage;
        k.lentOneItem = &LentQikanOneItem;
        k.listModel = [] { return &DM->FDQy_Qikan; };
        k.openSearch = opener<Tfrmqikanmanage_search>();
        k.openImport = &openPeriodicalImport;
        k.printItemName = QStringLiteral("Pop_PrintAllQikan");
        k.labelsSql = LentTempSql::qikanLabels;
        k.singleName = QStringLiteral("Tfrmqikanzhuxiao");
        k.batchName = QStringLiteral("Tfrmqikanzhuxiao_qikaninfo");
        k.batchCaption = QStringLiteral("准备要注销的期刊");
        k.infoLabels = {QStringLiteral("期刊编号："), QStringLiteral("期刊名称："), QStringLiteral("主    编："),
                        QStringLiteral("出 版 社："), QStringLiteral("ISSN 号："),  QStringLiteral("期刊状态：")};
        k.infoNames = {QStringLiteral("Lblqkbh"), QStringLiteral("Lblqkmc"), QStringLiteral("Lblzhubian"),
                       QStringLiteral("Lblcbs"),  QStringLiteral("Lblissn"), QStringLiteral("Lblqkzt")};
        k.batchColumns = {QStringLiteral("期刊编号"), QStringLiteral("期刊名称"), QStringLiteral("ISSN号"),
                          QStringLiteral("主编"),     QStringLiteral("出版社"),   QStringLiteral("期刊状态")};
        // Again 588 in total: the ISSN column is 10 narrower than the book's ISBN column and the
        // editor column 10 wider, 86 + 100 against 96 + 90.
        k.batchWidths = {86, 140, 86, 100, 116, 60};
        k.singleReasonBlue = true;
        k.createSingle = [](QWidget* p, std::function<void()> r) -> SingleWithdrawalDialog* {
            return new Tfrmqikanzhuxiao(p, std::move(r));
        };
        k.createBatch = [](QWidget* p, std::function<void()> r) -> BatchWithdrawalDialog* {
            return new Tfrmqikanzhuxiao_qikaninfo(p, std::move(r));
        };
        k.createEditor = [](QWidget* p) -> CatalogueEditor* { return new Tfrmqikanmanage_add(p); };
        k.editorName = QStringLiteral("Tfrmqikanmanage_add");
        k.lookupGroup = QStringLiteral("输入或扫描期刊ISSN号从互联网检索期刊资料");
        k.lookupLabel = QStringLiteral("ISSN号检索");
        k.lookupEdit = QStringLiteral("EdtsearchIssn");
        k.lookupButton = QStringLiteral("联网检索期刊资料(&F)");
        k.numberHint = QStringLiteral("自动生成期刊编号");
        k.registrarRight = QStringLiteral("sjgl_qikanmanage_add_edit_djr");
        k.lookup = &qikanLookup();
        // Has 21 entries against the book's 19: cbrq is absent, while qkkc, zkcs and cbzq are
        // added. The rights set_publish, set_booklb, set_kaiben, set_yuzhong and set_place are the
        // same as for books, so granting one opens that pick window from both editors.
        k.fields = {
            line("Edtqikanid", "期刊编号", "qkbh", true),
            line("Edtqikanname", "期刊名称", "qkmc", true),
            line("Edtpyjm", "拼音简码", "pyjm"),
            line("Edtzhubian", "主    编", "zhubian"),
            line("Edtissn", "ISSN 号", "issn"),
            picked(combo("Cmbcbs", "出 版 社", "cbs", "publish", "cbs"), "BtnSelectPublish", "点击选择出版社",
                   "set_publish", &PublishForBookEdit, &PublishForQikanEdit, opener<Tfrmsetpublish>()),
            picked(upper(line("Edtflh", "分 类 号", "flh")), "BtnSelectQikanlb", "点击选择期刊分类", "set_booklb",
                   &BooklbForBookEdit, &BooklbForQikanEdit, opener<Tfrmsetbooklb>()),
            line("Edtflmc", "分类名称", "flmc"),
            line("Edtprice", "期刊价格", "qkjg", true),
            line("Edtqkkc", "期刊刊次", "qkkc"),
            line("Edtzkcs", "总刊次数", "zkcs"),
            picked(combo("Cmbcbzq", "出版周期", "cbzq", "zhouqi", "cbzq"), "BtnSelectZhouqi", "点击选择出版周期",
                   "set_cbzq", nullptr, &ZhouqiForQikanEdit, opener<Tfrmqikanzhouqi_set>()),
            picked(combo("Cmbkaiben", "期刊开本", "kaiben", "tskb", "kaiben"), "BtnSelectKaiben", "点击选择期刊开本",
                   "set_kaiben", &KaibenForBookEdit, &KaibenForQikanEdit, opener<Tfrmsetkaiben>()),
            picked(combo("Cmbyuzhong", "期刊语种", "yuzhong", "tsyz", "yuzhong"), "BtnSelectYuzhong",
                   "点击选择期刊语种", "set_yuzhong", &YuzhongForBookEdit, &YuzhongForQikanEdit,
                   opener<Tfrmsetyuzhong>()),
            line("Edtpages", "期刊页数", "pages"),
            line("Edtfujian", "附    件", "fujian"),
            picked(combo("Cmbplace", "存放书架", "cfsj", "place", "placename"), "BtnSelectPlace", "点击选择存放书架",
                   "set_place", &PlaceForBookEdit, &PlaceForQikanEdit, opener<Tfrmsetplace>()),
            line("Edtjccs", "借出次数", "jccs", true),
            date("DTRegdate", "登记日期", "djrq"),
            combo("Cmbdjr", "登 记 人", "djr", "pass", "czy"),
            line("Edtqkzt", "期刊状态", "zt"),
        };
        return k;
    }();
    return k;
}

} // namespace zorvik
