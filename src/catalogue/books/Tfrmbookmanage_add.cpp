#include "catalogue/books/Tfrmbookmanage_add.h"

#include "shared/TDM.h"
#include "catalogue/CatalogueItems.h"
#include "catalogue/lookup/ui/CatalogueLookup.h"
#include "catalogue/books/Tfrmsetkaiben.h"
#include "catalogue/books/Tfrmsetplace.h"
#include "catalogue/books/Tfrmsetpublish.h"
#include "catalogue/books/Tfrmsetyuzhong.h"
#include "shared/AutoNumber.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/Pinyin.h"
#include "shared/Rights.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/PickTargets.h"
#include "shared/ui/QuickEntryBox.h"
#include "shared/ui/RightCheck.h"
#include "shared/ui/UpperCaseEdit.h"


#include "shared/ui/FirstShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox* comboBox(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QToolButton* pickButton(QWidget* parent, const char* name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("…"));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QWidget* withButton(QWidget* field, QToolButton* button)
{
    auto* w = new QWidget(field->parentWidget());
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    field->setParent(w);
    h->addWidget(field, 1);
    button->setParent(w);
    h->addWidget(button);
    return w;
}

// Fills a combo box's list with one column of a code table, in id order.
void fillList(QComboBox* box, const char* column, const char* table)
{
    const QString text = box->currentText();
    box->clear();
    Query& q = DM->FDQuery9;
    q.close();
    q.setSql(QStringLiteral("SELECT %1 AS v FROM %2 ORDER BY id").arg(QLatin1String(column), QLatin1String(table)));
    q.clearParams();
    q.open();
    for (; !q.eof(); q.next())
        box->addItem(q.text(QStringLiteral("v")));
    q.close();
    box->setCurrentText(text);
}

// Keys a field takes besides the digits: backspace, Esc, and for money the point.
bool keyAllowed(const QString& typed, bool money)
{
    if (typed.isEmpty())
        return true;
    const QChar c = typed.at(0);
    if (!c.isPrint())
        return true; // backspace, Esc, Ctrl combinations
    return (c >= u'0' && c <= u'9') || (money && c == u'.');
}

const QString kRegistrarRight = QStringLiteral("sjgl_bookmanage_add_edit_djr");

} // namespace

Tfrmbookmanage_add::Tfrmbookmanage_add(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmbookmanage_add"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setPickEditor(PickEditor::Book, this);
    bookEditorCategoryTarget() = this;

    auto* top = new QVBoxLayout(this);

    auto* lookup = new QGroupBox(QStringLiteral("输入或扫描图书ISBN号从互联网检索图书资料"), this);
    auto* lookupRow = new QHBoxLayout(lookup);
    lookupRow->addWidget(new QLabel(QStringLiteral("ISBN号检索"), lookup));
    EdtsearchIsbn = lineEdit(lookup, "EdtsearchIsbn");
    lookupRow->addWidget(EdtsearchIsbn, 1);
    BtnSearchID = new QPushButton(QStringLiteral("联网检索图书资料(&F)"), lookup);
    BtnSearchID->setObjectName(QStringLiteral("BtnSearchID"));
    BtnSearchID->setAutoDefault(false);
    lookupRow->addWidget(BtnSearchID);
    ProgressBar1 = new QProgressBar(lookup);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setToolTip(QStringLiteral("检索进度"));
    lookupRow->addWidget(ProgressBar1);
    top->addWidget(lookup);

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    Edtbookid = lineEdit(this, "Edtbookid");
    BitBtn1 = pickButton(this, "BitBtn1", QStringLiteral("自动生成图书编号"));
    Edtbookname = lineEdit(this, "Edtbookname");
    Edtpyjm = lineEdit(this, "Edtpyjm");
    Edtwriter = lineEdit(this, "Edtwriter");
    Edtisbn = lineEdit(this, "Edtisbn");
    Cmbcbs = comboBox(this, "Cmbcbs");
    BtnSelectPublish = pickButton(this, "BtnSelectPublish", QStringLiteral("点击选择出版社"));
    Edtcbrq = lineEdit(this, "Edtcbrq");
    Edtflh = new UpperCaseEdit(this);
    Edtflh->setObjectName(QStringLiteral("Edtflh"));
    BtnSelectBooklb = pickButton(this, "BtnSelectBooklb", QStringLiteral("点击选择图书类别"));
    Edtbooklb = lineEdit(this, "Edtbooklb");
    Edtprice = lineEdit(this, "Edtprice");
    Cmbkaiben = comboBox(this, "Cmbkaiben");
    BtnSelectKaiben = pickButton(this, "BtnSelectKaiben", QStringLiteral("点击选择书籍开本"));
    Cmbyuzhong = comboBox(this, "Cmbyuzhong");
    BtnSelectYuzhong = pickButton(this, "BtnSelectYuzhong", QStringLiteral("点击选择图书语种"));
    Edtpages = lineEdit(this, "Edtpages");
    Edtfujian = lineEdit(this, "Edtfujian");
    Cmbplace = comboBox(this, "Cmbplace");
    BtnSelectPlace = pickButton(this, "BtnSelectPlace", QStringLiteral("点击选择图书存放书架"));
    Edtjccs = lineEdit(this, "Edtjccs");
    DTRegdate = new QDateEdit(this);
    DTRegdate->setObjectName(QStringLiteral("DTRegdate"));
    DTRegdate->setCalendarPopup(true);
    DTRegdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Cmbdjr = comboBox(this, "Cmbdjr");
    Edttszt = lineEdit(this, "Edttszt");
    Edttszt->setReadOnly(true);
    QFont bold = Edttszt->font();
    bold.setBold(true);
    Edttszt->setFont(bold);
    Edttszt->setStyleSheet(QStringLiteral("color: red;"));

    struct Row {
        const char* caption;
        QWidget* field;
        bool required;
    };
    const Row rows[] = {
        {"图书编号", withButton(Edtbookid, BitBtn1), true},
        {"图书名称", Edtbookname, true},
        {"拼音简码", Edtpyjm, false},
        {"译 作 者", Edtwriter, false},
        {"ISBN 号", Edtisbn, false},
        {"出 版 社", withButton(Cmbcbs, BtnSelectPublish), false},
        {"出版日期", Edtcbrq, false},
        {"分 类 号", withButton(Edtflh, BtnSelectBooklb), false},
        {"书籍类别", Edtbooklb, false},
        {"图书价格", Edtprice, true},
        {"书籍开本", withButton(Cmbkaiben, BtnSelectKaiben), false},
        {"书籍语种", withButton(Cmbyuzhong, BtnSelectYuzhong), false},
        {"图书页数", Edtpages, false},
        {"附    件", Edtfujian, false},
        {"存放书架", withButton(Cmbplace, BtnSelectPlace), false},
        {"借出次数", Edtjccs, true},
        {"登记日期", DTRegdate, false},
        {"登 记 人", Cmbdjr, false},
        {"图书状态", Edttszt, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        auto* label = new QLabel(QString::fromUtf8(r.caption), this);
        if (r.required)
            label->setStyleSheet(QStringLiteral("color: blue;"));
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(r.field, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnMinimumWidth(3, 220);

    auto* memoBox = new QGroupBox(QStringLiteral("内容提要"), this);
    auto* memoLayout = new QVBoxLayout(memoBox);
    Edtmemo = new QPlainTextEdit(memoBox);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    Edtmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edtmemo->setFixedHeight(90);
    memoLayout->addWidget(Edtmemo);
    top->addWidget(memoBox);

    auto* bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("添加后保留上一条记录信息"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: red;"));
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setAutoDefault(false);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setAutoDefault(false);
    bottom->addWidget(BtnSave);
    bottom->addWidget(BtnExit);
    top->addLayout(bottom);

    installQuickEntry(Cmbcbs, QuickEntryField::Publisher);
    installQuickEntry(Cmbplace, QuickEntryField::Shelf);

    for (QWidget* w : std::initializer_list<QWidget*>{
             EdtsearchIsbn, Edtbookid, Edtbookname, Edtpyjm, Edtwriter, Edtisbn, Cmbcbs, Edtcbrq, Edtflh, Edtbooklb,
             Edtprice, Cmbkaiben, Cmbyuzhong, Edtpages, Edtfujian, Cmbplace, Edtjccs, DTRegdate, Cmbdjr, Edttszt}) {
        w->installEventFilter(this);
        if (auto* box = qobject_cast<QComboBox*>(w))
            box->lineEdit()->installEventFilter(this);
    }

    connect(BtnSave, &QPushButton::clicked, this, &Tfrmbookmanage_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmbookmanage_add::BtnExitClick);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmbookmanage_add::BitBtn1Click);
    connect(BtnSearchID, &QPushButton::clicked, this, &Tfrmbookmanage_add::BtnSearchIDClick);
    connect(Edtbookname, &QLineEdit::textChanged, this, &Tfrmbookmanage_add::EdtbooknameChange);
    connect(BtnSelectPublish, &QToolButton::clicked, this, &Tfrmbookmanage_add::BtnSelectPublishClick);
    connect(BtnSelectKaiben, &QToolButton::clicked, this, &Tfrmbookmanage_add::BtnSelectKaibenClick);
    connect(BtnSelectYuzhong, &QToolButton::clicked, this, &Tfrmbookmanage_add::BtnSelectYuzhongClick);
    connect(BtnSelectPlace, &QToolButton::clicked, this, &Tfrmbookmanage_add::BtnSelectPlaceClick);
    connect(BtnSelectBooklb, &QToolButton::clicked, this, &Tfrmbookmanage_add::BtnSelectBooklbClick);
}

Tfrmbookmanage_add::~Tfrmbookmanage_add()
{
    clearPickEditor(PickEditor::Book, this);
    if (bookEditorCategoryTarget() == this)
        bookEditorCategoryTarget() = nullptr;
}

void Tfrmbookmanage_add::categoryPicked(const QString& code, const QString& name) { presetCategory(code, name); }

void Tfrmbookmanage_add::presetCategory(const QString& code, const QString& name)
{
    Edtflh->setText(code);
    Edtbooklb->setText(name);
}

void Tfrmbookmanage_add::loadBook(const QueryModel& list, int row)
{
    auto text = [&](const char* field) { return list.value(row, QLatin1String(field)).toString(); };
    bookId_ = list.value(row, QStringLiteral("id")).toLongLong();
    Edtbookid->setText(text("tsbh"));
    Edtbookname->setText(text("tsmc"));
    Edtpyjm->setText(text("pyjm")); // after the title, whose change proposes initials
    Edtwriter->setText(text("yzz"));
    Edtisbn->setText(text("isbn"));
    Cmbcbs->setCurrentText(text("cbs"));
    Edtcbrq->setText(text("cbrq"));
    Edtflh->setText(text("flh"));
    Edtbooklb->setText(text("tslb"));
    Edtprice->setText(centsText(toCents(list.value(row, QStringLiteral("tsjg")).toDouble())));
    Cmbkaiben->setCurrentText(text("tskb"));
    Cmbyuzhong->setCurrentText(text("tsyz"));
    Edtpages->setText(text("tsys"));
    Edtfujian->setText(text("fujian"));
    Cmbplace->setCurrentText(text("cfsj"));
    Edtjccs->setText(QString::number(list.value(row, QStringLiteral("jccs")).toLongLong()));
    const QDate registered = QDate::fromString(text("djrq").left(10), Qt::ISODate);
    if (registered.isValid())
        DTRegdate->setDate(registered);
    Cmbdjr->setCurrentText(text("djr"));
    Edttszt->setText(text("zt"));
    Edtmemo->setPlainText(text("nrty"));
}

void Tfrmbookmanage_add::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void Tfrmbookmanage_add::FormShow()
{
    ProgressBar1->hide();
    adding_ = BookAddMode == 1;
    try {
        fillList(Cmbcbs, "cbs", "publish");
        fillList(Cmbkaiben, "kaiben", "tskb");
        fillList(Cmbplace, "placename", "place");
        fillList(Cmbyuzhong, "yuzhong", "tsyz");
        fillList(Cmbdjr, "czy", "pass");
    } catch (const DbError& e) {
        error(this, e.text());
    }
    if (adding_) {
        setWindowTitle(QStringLiteral("新增图书资料"));
        Edtprice->setText(QStringLiteral("0"));
        Edtjccs->setText(QStringLiteral("0"));
        Edttszt->setText(QStringLiteral("在馆"));
        DTRegdate->setDate(today());
        Cmbdjr->setCurrentText(CurrentOperator);
        Edtjccs->setReadOnly(true);
        bool numbering = false;
        try {
            numbering = autoNumberingOn(DM->FDCon1, NumberedRecord::Book);
        } catch (const DbError&) {
        }
        if (numbering)
            BitBtn1Click();
        EdtsearchIsbn->setFocus();
    } else {
        setWindowTitle(QStringLiteral("修改图书资料"));
        CheckBox1->hide();
        Edtbookid->setFocus();
    }
    bool registrar = false;
    try {
        registrar = operatorHasRight(DM->FDCon1, CurrentOperator, kRegistrarRight);
    } catch (const DbError&) {
    }
    Cmbdjr->setEnabled(registrar);
}

void Tfrmbookmanage_add::done(int r)
{
    DM->FDQuery9.close();
    QDialog::done(r);
}

void Tfrmbookmanage_add::BtnExitClick() { reject(); }

void Tfrmbookmanage_add::BitBtn1Click()
{
    try {
        if (const auto proposal = AutoNumber(DM->FDCon1, NumberedRecord::Book))
            Edtbookid->setText(*proposal);
    } catch (const DbError&) {
        // No proposal: the field keeps its text.
    }
    if (!Edtbookid->text().trimmed().isEmpty())
        Edtbookname->setFocus();
    else
        Edtbookid->setFocus();
}

void Tfrmbookmanage_add::BtnSearchIDClick()
{
    applyBookLookup(this, lookupBook(this, EdtsearchIsbn->text()), adding_);
}

void Tfrmbookmanage_add::EdtbooknameChange()
{
    if (!Edtbookname->text().trimmed().isEmpty())
        Edtpyjm->setText(pinyinInitials(Edtbookname->text()));
}

bool Tfrmbookmanage_add::EdtpriceExit()
{
    if (Edtprice->text().trimmed().isEmpty())
        Edtprice->setText(QStringLiteral("0"));
    qint64 cents = 0;
    if (parseCents(Edtprice->text().trimmed(), &cents))
        return true;
    showMessage(this, QStringLiteral("输入的不是货币型数据！请检查。"), QStringLiteral("提示"), QMessageBox::Critical);
    Edtprice->setFocus();
    return false;
}

bool Tfrmbookmanage_add::moveOnEnter(QWidget* from)
{
    if (from == EdtsearchIsbn) {
        if (!EdtsearchIsbn->text().trimmed().isEmpty())
            BtnSearchIDClick();
        else
            Edtbookid->setFocus();
        return true;
    }
    static const char* const order[] = {"Edtbookid", "Edtbookname", "Edtpyjm",   "Edtwriter", "Edtisbn",
                                        "Cmbcbs",    "Edtcbrq",     "Edtflh",    "Edtbooklb", "Edtprice",
                                        "Cmbkaiben", "Cmbyuzhong",  "Edtpages",  "Edtfujian", "Cmbplace",
                                        "Edtjccs",   "DTRegdate",   "Cmbdjr",    "Edttszt",   "Edtmemo"};
    const QString name = from->objectName();
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        if (name != QLatin1String(order[i]))
            continue;
        QString next = QLatin1String(order[i + 1]);
        if (next == QLatin1String("Cmbdjr") && !Cmbdjr->isEnabled())
            next = QStringLiteral("Edttszt");
        if (QWidget* w = findChild<QWidget*>(next))
            w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool Tfrmbookmanage_add::eventFilter(QObject* o, QEvent* e)
{
    QWidget* w = qobject_cast<QWidget*>(o);
    // A combo box's edit stands for its box.
    if (auto* box = w ? qobject_cast<QComboBox*>(w->parentWidget()) : nullptr; box && box->lineEdit() == w)
        w = box;
    if (e->type() == QEvent::KeyPress && w) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            return moveOnEnter(w);
        if ((w == Edtprice || w == Edtjccs) && !keyAllowed(k->text(), w == Edtprice))
            return true;
    } else if (e->type() == QEvent::FocusOut && o == Edtprice) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            EdtpriceExit();
    } else if (e->type() == QEvent::MouseButtonRelease && (o == EdtsearchIsbn || o == Edtprice || o == Cmbcbs->lineEdit())) {
        static_cast<QLineEdit*>(o)->selectAll();
    }
    return QDialog::eventFilter(o, e);
}

bool Tfrmbookmanage_add::checkFields()
{
    auto refuse = [this](QWidget* focus, const QString& text, QMessageBox::Icon icon = QMessageBox::Information) {
        showMessage(this, text, QStringLiteral("提示"), icon);
        focus->setFocus();
        return false;
    };
    const QString number = Edtbookid->text().trimmed();
    if (number.isEmpty())
        return refuse(Edtbookid, QStringLiteral("图书编号不能为空！"));
    if (number.contains(u'\''))
        return refuse(Edtbookid, QStringLiteral("图书编号中不能出现引号！"));
    QString title = Edtbookname->text().trimmed();
    if (title.isEmpty())
        return refuse(Edtbookname, QStringLiteral("图书名称不能为空！"));
    if (title.contains(u'\'')) {
        title.replace(u'\'', QChar(0x2019));
        Edtbookname->setText(title);
    }
    const QString price = Edtprice->text().trimmed();
    if (price.isEmpty())
        return refuse(Edtprice, QStringLiteral("图书价格不能为空！"));
    qint64 cents = 0;
    if (!parseCents(price, &cents))
        return refuse(Edtprice, QStringLiteral("图书价格栏内填写的不是货币型数据！请检查。"), QMessageBox::Critical);
    if (Edtjccs->text().trimmed().isEmpty())
        return refuse(Edtjccs, QStringLiteral("借出次数不能为空！"));
    return true;
}

QVariantMap Tfrmbookmanage_add::bookFields() const
{
    qint64 cents = 0;
    parseCents(Edtprice->text().trimmed(), &cents);
    return {
        {QStringLiteral("tsbh"), Edtbookid->text().trimmed()},
        {QStringLiteral("tsmc"), Edtbookname->text().trimmed()},
        {QStringLiteral("pyjm"), Edtpyjm->text().trimmed()},
        {QStringLiteral("yzz"), Edtwriter->text().trimmed()},
        {QStringLiteral("isbn"), Edtisbn->text().trimmed()},
        {QStringLiteral("cbs"), Cmbcbs->currentText().trimmed()},
        {QStringLiteral("cbrq"), Edtcbrq->text().trimmed()},
        {QStringLiteral("flh"), Edtflh->text().trimmed()},
        {QStringLiteral("tslb"), Edtbooklb->text().trimmed()},
        {QStringLiteral("tsjg"), fromCents(cents)},
        {QStringLiteral("tskb"), Cmbkaiben->currentText().trimmed()},
        {QStringLiteral("tsyz"), Cmbyuzhong->currentText().trimmed()},
        {QStringLiteral("tsys"), Edtpages->text().trimmed()},
        {QStringLiteral("fujian"), Edtfujian->text().trimmed()},
        {QStringLiteral("cfsj"), Cmbplace->currentText().trimmed()},
        {QStringLiteral("jccs"), Edtjccs->text().trimmed().toLongLong()},
        {QStringLiteral("nrty"), Edtmemo->toPlainText().trimmed()},
        {QStringLiteral("djrq"), DTRegdate->date().toString(Qt::ISODate)},
        {QStringLiteral("djr"), Cmbdjr->currentText().trimmed()},
        {QStringLiteral("zt"), Edttszt->text().trimmed()},
    };
}

void Tfrmbookmanage_add::BtnSaveClick()
{
    if (!checkFields())
        return;
    bool isInteger = false;
    Edtjccs->text().trimmed().toLongLong(&isInteger);
    if (!isInteger) {
        error(this, QStringLiteral("“%1”不是有效的整数。").arg(Edtjccs->text().trimmed()));
        return;
    }
    if (adding_)
        saveNew();
    else
        saveChanges();
}

void Tfrmbookmanage_add::saveNew()
{
    try {
        ItemSaveResult result;
        {
            Hourglass wait;
            result = addCatalogueItem(DM->FDCon1, bookTables(), bookFields());
        }
        if (result == ItemSaveResult::Duplicate) {
            warn(this, QStringLiteral("该图书编号和书名已存在，请重新输入！"), QStringLiteral("错误"));
            Edtbookid->setFocus();
            return;
        }
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    refreshList();
    info(this, QStringLiteral("图书资料添加成功！"));
    if (!CheckBox1->isChecked())
        emptyFields();
    bool numbering = false;
    try {
        numbering = autoNumberingOn(DM->FDCon1, NumberedRecord::Book);
    } catch (const DbError&) {
    }
    if (numbering)
        BitBtn1Click();
}

// The book is stored: a list that cannot be read again is said, and does not
// undo the save.
void Tfrmbookmanage_add::refreshList()
{
    try {
        (list_ ? list_ : &DM->FDQy_Book)->refresh();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void Tfrmbookmanage_add::emptyFields()
{
    for (QLineEdit* e : {Edtbookid, Edtbookname, Edtpyjm, Edtwriter, Edtisbn, Edtcbrq, static_cast<QLineEdit*>(Edtflh),
                         Edtbooklb, Edtpages, Edtfujian, EdtsearchIsbn})
        e->clear();
    for (QComboBox* c : {Cmbcbs, Cmbkaiben, Cmbyuzhong, Cmbplace})
        c->setCurrentText(QString());
    Edtmemo->clear();
    Edtprice->setText(QStringLiteral("0"));
    Edtjccs->setText(QStringLiteral("0"));
    EdtsearchIsbn->setFocus();
}

void Tfrmbookmanage_add::saveChanges()
{
    ItemSaveResult result;
    try {
        Hourglass wait;
        result = modifyCatalogueItem(DM->FDCon1, bookTables(), bookId_, bookFields());
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (result == ItemSaveResult::Duplicate) {
        warn(this, QStringLiteral("准备修改的图书信息已在软件中存在，请检查！"), QStringLiteral("提醒"));
        Edtbookid->setFocus();
        return;
    }
    if (result == ItemSaveResult::Missing) {
        warn(this, QStringLiteral("准备修改的图书资料已不存在，请检查！"), QStringLiteral("提醒"));
        return;
    }
    refreshList();
    info(this, QStringLiteral("图书资料修改成功！"));
    accept();
}

template <typename Window>
void Tfrmbookmanage_add::openPicker(const QString& right, bool& forBook, bool& forQikan)
{
    if (!checkRight(this, right))
        return;
    forBook = true;
    forQikan = false;
    auto* window = new Window(this);
    runModal(window);
    delete window;
}

void Tfrmbookmanage_add::BtnSelectPublishClick()
{
    openPicker<Tfrmsetpublish>(QStringLiteral("set_publish"), PublishForBookEdit, PublishForQikanEdit);
}

void Tfrmbookmanage_add::BtnSelectKaibenClick()
{
    openPicker<Tfrmsetkaiben>(QStringLiteral("set_kaiben"), KaibenForBookEdit, KaibenForQikanEdit);
}

void Tfrmbookmanage_add::BtnSelectYuzhongClick()
{
    openPicker<Tfrmsetyuzhong>(QStringLiteral("set_yuzhong"), YuzhongForBookEdit, YuzhongForQikanEdit);
}

void Tfrmbookmanage_add::BtnSelectPlaceClick()
{
    openPicker<Tfrmsetplace>(QStringLiteral("set_place"), PlaceForBookEdit, PlaceForQikanEdit);
}

void Tfrmbookmanage_add::BtnSelectBooklbClick()
{
    openPicker<Tfrmsetbooklb>(QStringLiteral("set_booklb"), BooklbForBookEdit, BooklbForQikanEdit);
}

void showBookEditor(QWidget* parent, QueryModel& list, int row, const QString& categoryCode,
                    const QString& categoryName)
{
    auto* editor = new Tfrmbookmanage_add(parent);
    editor->setList(&list);
    if (BookAddMode == 1)
        editor->presetCategory(categoryCode, categoryName);
    else
        editor->loadBook(list, row);
    runModal(editor);
    delete editor;
}

} // namespace zorvik
