/*
 * Builds and runs the modal form that adds a reader or changes one, from filling the fields to
 * storing the record and refreshing the caller's list. showReaderEditor is the way in: when
 * changing, it loads a list row into the fields before the form appears, and FormShow then
 * finishes the setup for the mode at first show. Saving runs checkFields, readRecord and the
 * database call in that order, and afterSave follows only when the reader was stored. The photo is
 * held in three parts that must agree: the picture in Image1, the JPEG bytes in shownJpeg_ and a
 * source name in the hidden Lblphototype. Texts remembered by loadReader let a save tell edited
 * values from untouched ones.
 */
#include "readers/Tfrmreadermanage_add.h"

#include "readers/CameraPhoto.h"
#include "readers/ReaderRecords.h"
#include "readers/Tfrmreadermanage_add_pz.h"
#include "readers/Tfrmsetdzlb.h"
#include "readers/Tfrmviewphoto.h"
#include "readers/ui/PhotoBox.h"
#include "shared/AutoNumber.h"
#include "shared/DepartedReaders.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/Pinyin.h"
#include "shared/Rights.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/EditorFields.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/PickTargets.h"
#include "shared/ui/QuickEntryBox.h"
#include "shared/ui/ScreenPlacement.h"
#include "shared/ui/RightCheck.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zorvik {

namespace {

// These are source marks kept in Lblphototype, not paths that are opened here. Both end in "bmp",
// the suffix photoBytes tests to decide that the picture must be encoded; the full camera name
// also decides whether a save removes the pending capture.
const QString kCameraSource = QStringLiteral("pz.bmp");
const QString kBitmapSource = QStringLiteral("select.bmp");

// A push button in a dialog is auto-default unless told otherwise, so Enter could press it. It is
// switched off because Enter steps from field to field in this form.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The picture in a file and, when it is a JPEG, its bytes as they stand.
bool readPictureFile(const QString& path, QImage* picture, QByteArray* jpeg, QString* why)
{
    // The whole file is read into memory first, so the same bytes can be both decoded and handed
    // back unchanged. On failure only *why is set; *picture and *jpeg keep what they held.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format comes from the content, as the reader sees a buffer and no file name. A PNG named
    // "a.jpg" therefore yields a picture but empty JPEG bytes, and photoBytes encodes it when
    // saving.
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull()) {
        *why = reader.errorString();
        return false;
    }
    *picture = image;
    *jpeg = format == "jpeg" ? bytes : QByteArray();
    return true;
}

} // namespace

// Creates the controls, lays them out and connects them, but reads no data. The mode and the lists
// are dealt with in FormShow, so a form can be constructed and then given its row before it is
// shown.
Tfrmreadermanage_add::Tfrmreadermanage_add(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmreadermanage_add"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Registers this form as the current reader editor for the pick windows; the destructor takes
    // the registration back.
    setPickEditor(PickEditor::Reader, this);

    Edtdzbh = makeLineEdit(this, QStringLiteral("Edtdzbh"));
    BitBtn1 = makePickButton(this, QStringLiteral("BitBtn1"), QStringLiteral("自动生成读者编号"));
    Edtdzxm = makeLineEdit(this, QStringLiteral("Edtdzxm"));
    Edtpyjm = makeLineEdit(this, QStringLiteral("Edtpyjm"));
    Cmbsex = makeComboBox(this, QStringLiteral("Cmbsex"));
    Cmbsex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // Must follow addItems, because filling an empty combo box makes its first item current.
    Cmbsex->setCurrentText(QString());
    Cmbdzlx = makeComboBox(this, QStringLiteral("Cmbdzlx"));
    BtnSelectDzlb = makePickButton(this, QStringLiteral("BtnSelectDzlb"), QStringLiteral("点击选择读者类别"));
    Edtphone = makeLineEdit(this, QStringLiteral("Edtphone"));
    DTRegdate = makeDateField(this, QStringLiteral("DTRegdate"));
    Cmbdwbm = makeComboBox(this, QStringLiteral("Cmbdwbm"));
    BtnSelectDwbm = makePickButton(this, QStringLiteral("BtnSelectDwbm"), QStringLiteral("点击选择单位或部门"));
    Edtbcjs = makeLineEdit(this, QStringLiteral("Edtbcjs"));
    Edtljjs = makeLineEdit(this, QStringLiteral("Edtljjs"));
    Edtcqcs = makeLineEdit(this, QStringLiteral("Edtcqcs"));
    Edtyjje = makeLineEdit(this, QStringLiteral("Edtyjje"));
    Edtdzzt = makeLineEdit(this, QStringLiteral("Edtdzzt"));
    // The operator cannot type a status, yet the text is part of the saved record: it comes from
    // the loaded row or, for a new reader, from FormShow.
    Edtdzzt->setReadOnly(true);
    Edtdzzt->setStyleSheet(QStringLiteral("color: red;"));
    Edtzhjsrq = makeLineEdit(this, QStringLiteral("Edtzhjsrq"));
    Edtzhjsrq->setReadOnly(true);
    Edtmemo = new QPlainTextEdit(this);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    Edtmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edtmemo->setFixedHeight(70);

    auto* grid = new QGridLayout;
    int row = 0;
    // Places a caption and its field side by side: column 0 uses grid columns 0 and 1, column 1
    // uses 2 and 3. The row advances only after column 1, so calls must come in pairs, left then
    // right. A blue caption marks a field that checkFields refuses to leave empty.
    const auto add = [&](const QString& caption, QWidget* field, bool required, int column) {
        auto* label = new QLabel(caption, this);
        if (required)
            label->setStyleSheet(QStringLiteral("color: blue;"));
        grid->addWidget(label, row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
        if (column == 1)
            ++row;
    };
    add(QStringLiteral("读者编号"), withPickButton(Edtdzbh, BitBtn1), true, 0);
    add(QStringLiteral("读者姓名"), Edtdzxm, true, 1);
    add(QStringLiteral("姓名首拼"), Edtpyjm, false, 0);
    add(QStringLiteral("性    别"), Cmbsex, false, 1);
    add(QStringLiteral("读者类别"), withPickButton(Cmbdzlx, BtnSelectDzlb), true, 0);
    add(QStringLiteral("联系电话"), Edtphone, false, 1);
    add(QStringLiteral("登记日期"), DTRegdate, false, 0);
    add(QStringLiteral("单位或部门"), withPickButton(Cmbdwbm, BtnSelectDwbm), false, 1);
    add(QStringLiteral("本次借阅"), Edtbcjs, true, 0);
    add(QStringLiteral("累计借阅"), Edtljjs, true, 1);
    add(QStringLiteral("超期次数"), Edtcqcs, true, 0);
    add(QStringLiteral("押金金额"), Edtyjje, true, 1);
    add(QStringLiteral("读者状态"), Edtdzzt, false, 0);
    add(QStringLiteral("最后借阅日期"), Edtzhjsrq, false, 1);
    // The seven pairs above have moved row on to 7, so the memo gets a line of its own and spans
    // the three columns beside its caption.
    grid->addWidget(new QLabel(QStringLiteral("备    注"), this), row, 0, Qt::AlignTop);
    grid->addWidget(Edtmemo, row, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 180);
    grid->setColumnMinimumWidth(3, 180);

    auto* photo = new QGroupBox(QStringLiteral("照      片"), this);
    auto* photoLayout = new QGridLayout(photo);
    Image1 = new PhotoBox(photo);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("双击查看大图"));
    Image1->setFixedSize(150, 180);
    Image1->setFrameShape(QFrame::StyledPanel);
    // The double click on the photo is caught in eventFilter.
    Image1->installEventFilter(this);
    Lblphototype = new QLabel(photo);
    Lblphototype->setObjectName(QStringLiteral("Lblphototype"));
    // Never meant for display: the label's text stores where the shown photo came from.
    Lblphototype->hide();
    SelectBtn = button(photo, QStringLiteral("SelectBtn"), QStringLiteral("选择图片"));
    ClearBtn = button(photo, QStringLiteral("ClearBtn"), QStringLiteral("清除"));
    BtnCamra = button(photo, QStringLiteral("BtnCamra"), QStringLiteral("照相"));
    BtnBigPic = button(photo, QStringLiteral("BtnBigPic"), QStringLiteral("大图"));
    photoLayout->addWidget(Image1, 0, 0, 1, 2, Qt::AlignCenter);
    photoLayout->addWidget(SelectBtn, 1, 0);
    photoLayout->addWidget(ClearBtn, 1, 1);
    photoLayout->addWidget(BtnCamra, 2, 0);
    photoLayout->addWidget(BtnBigPic, 2, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addWidget(photo, 0, Qt::AlignTop);

    BtnSave = button(this, QStringLiteral("BtnSave"), QStringLiteral("保存(&S)"));
    BtnExit = button(this, QStringLiteral("BtnExit"), QStringLiteral("退出(&X)"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BtnSave);
    bottom->addWidget(BtnExit);

    auto* top = new QVBoxLayout(this);
    top->addLayout(body);
    top->addLayout(bottom);

    // The order in which Enter moves through the fields, which eventFilter looks up by index. The
    // read-only status and last loan date are left out, so Enter passes over them.
    chain_ = {Edtdzbh, Edtdzxm, Edtpyjm, Cmbsex, Cmbdzlx, Edtphone, DTRegdate,
              Cmbdwbm, Edtbcjs, Edtljjs, Edtcqcs, Edtyjje, Edtmemo};
    watchFields(this, chain_, Edtmemo);
    installQuickEntry(Cmbdzlx, QuickEntryField::ReaderCategory);
    installQuickEntry(Cmbdwbm, QuickEntryField::Department);
    card_ = new IcCardReader(this, Edtdzbh, {QString(), true}, [this] { Edtdzxm->setFocus(); });

    connect(BtnSave, &QPushButton::clicked, this, &Tfrmreadermanage_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmreadermanage_add::BtnExitClick);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmreadermanage_add::BitBtn1Click);
    // textChanged also fires for setText and clear, not just for typing, so loadReader and
    // emptyFields trigger this too and have to set the initials after the name.
    connect(Edtdzxm, &QLineEdit::textChanged, this, &Tfrmreadermanage_add::EdtdzxmChange);
    connect(SelectBtn, &QPushButton::clicked, this, &Tfrmreadermanage_add::SelectBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &Tfrmreadermanage_add::ClearBtnClick);
    connect(BtnCamra, &QPushButton::clicked, this, &Tfrmreadermanage_add::BtnCamraClick);
    connect(BtnBigPic, &QPushButton::clicked, this, &Tfrmreadermanage_add::BtnBigPicClick);
    connect(BtnSelectDzlb, &QToolButton::clicked, this, &Tfrmreadermanage_add::BtnSelectDzlbClick);
    connect(BtnSelectDwbm, &QToolButton::clicked, this, &Tfrmreadermanage_add::BtnSelectDwbmClick);

    // The size must be settled first, since the centred position is the screen's centre minus half
    // of the form's own rectangle.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        moveInsideScreen(this, screen->availableGeometry().center() - rect().center());
}

Tfrmreadermanage_add::~Tfrmreadermanage_add() { clearPickEditor(PickEditor::Reader, this); }

// Fills the fields from one row of the list and must run before the form is shown, because
// FormShow uses readerId_ to fetch the photo. The photo itself is not taken from the list.
void Tfrmreadermanage_add::loadReader(const QueryModel& list, int row)
{
    const auto text = [&](const char* column) { return list.value(row, QLatin1String(column)).toString(); };
    // A null or non-numeric count turns into "0", so an untouched field still passes the empty
    // check and the integer parse when saving.
    const auto number = [&](const char* column) {
        return QString::number(list.value(row, QLatin1String(column)).toLongLong());
    };
    readerId_ = list.value(row, QStringLiteral("id")).toLongLong();
    Edtdzbh->setText(text("dzbh"));
    Edtdzxm->setText(text("dzxm"));
    Edtpyjm->setText(text("pyjm")); // after the name, whose change proposes initials
    Cmbsex->setCurrentText(text("dzxb"));
    Cmbdzlx->setCurrentText(text("dzlb"));
    Edtphone->setText(text("lxdh"));
    Cmbdwbm->setCurrentText(text("dzbm"));
    setDateFieldText(DTRegdate, text("regdate"));
    // Read back from the field rather than kept from the row, so that the comparison in readRecord
    // sees the same formatting on both sides. The deposit below is remembered in the same way.
    shownRegdate_ = dateFieldText(DTRegdate);
    Edtyjje->setText(centsText(storedCents(list.value(row, QStringLiteral("syyj")))));
    shownDeposit_ = Edtyjje->text();
    Edtbcjs->setText(number("bcjs"));
    Edtljjs->setText(number("ljjs"));
    Edtcqcs->setText(number("cqcs"));
    Edtdzzt->setText(text("zt"));
    Edtmemo->setPlainText(text("bz"));
    // Only the date part is parsed: "2024-03-05 10:20:00" is cut to "2024-03-05". An empty or
    // unreadable value leaves the field blank.
    const QDate lastLoan = QDate::fromString(text("zhjsrq").left(10), Qt::ISODate);
    Edtzhjsrq->setText(lastLoan.isValid() ? lastLoan.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

// A window can receive several show events; the setup runs on the first only, otherwise entered
// values would be reset.
void Tfrmreadermanage_add::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void Tfrmreadermanage_add::FormShow()
{
    // The global mode is copied once, so the title, the checks and the save all follow the same
    // mode even if ReaderAddMode changes while the form is open.
    adding_ = ReaderAddMode == 1;
    try {
        fillComboList(Cmbdzlx, QStringLiteral("lbmc"), QStringLiteral("dzlb"));
        fillComboList(Cmbdwbm, QStringLiteral("bmmc"), QStringLiteral("dzbm"));
    } catch (const DbError& e) {
        // A failure to read the lists is reported but does not stop the form from opening.
        error(this, e.text());
    }
    Lblphototype->clear();
    if (adding_) {
        setWindowTitle(QStringLiteral("新增读者资料"));
        // A new reader starts with no loans, overdue items or deposit, and these figures cannot be
        // edited while adding. The zeros also satisfy the checks for empty fields.
        for (QLineEdit* e : {Edtbcjs, Edtljjs, Edtcqcs, Edtyjje}) {
            e->setText(QStringLiteral("0"));
            e->setReadOnly(true);
        }
        Edtdzzt->setText(QStringLiteral("正常"));
        DTRegdate->setDate(today());
        Edtdzbh->setFocus();
        proposeNumber();
    } else {
        setWindowTitle(QStringLiteral("修改读者资料"));
        try {
            const QByteArray jpeg = readerPhoto(DM->FDCon1, readerId_);
            // The stored bytes are kept along with the decoded picture and an empty source, so
            // saving without touching the photo hands back the same JPEG instead of compressing it
            // again.
            if (!jpeg.isEmpty())
                showPhoto(QImage::fromData(jpeg), jpeg, QString());
        } catch (const DbError& e) {
            error(this, e.text());
        }
        // Starts as false and stays so when the rights query fails, which leaves the deposit
        // read-only unless the right was positively confirmed.
        bool deposit = false;
        try {
            deposit = operatorHasRight(DM->FDCon1, CurrentOperator, QStringLiteral("sjgl_readermanage_edityajin"));
        } catch (const DbError&) {
        }
        Edtyjje->setReadOnly(!deposit);
        Edtdzbh->setFocus();
    }
}

// Accepting, rejecting and closing the window all end here, so the shared query is closed
// whichever way the form is left.
void Tfrmreadermanage_add::done(int r)
{
    DM->FDQuery9.close();
    QDialog::done(r);
}

void Tfrmreadermanage_add::BtnExitClick() { reject(); }

void Tfrmreadermanage_add::BitBtn1Click() { proposeNumberInto(NumberedRecord::Reader, Edtdzbh, Edtdzxm); }

// The proposal made without a click: when the form opens for adding and again after each stored
// reader. BitBtn1Click is the operator's explicit request.
void Tfrmreadermanage_add::proposeNumber() { proposeNumberIfOn(NumberedRecord::Reader, Edtdzbh, Edtdzxm); }

void Tfrmreadermanage_add::EdtdzxmChange()
{
    Edtpyjm->setText(initialsAfterNameChange(Edtdzxm->text(), Edtpyjm->text(), true));
}

bool Tfrmreadermanage_add::EdtyjjeExit()
{
    return amountFieldExit(this, Edtyjje, QStringLiteral("输入的不是货币型数据格式！请检查。"));
}

// Handles the photo's double click, Enter as a step to the next field, the filter on numeric keys,
// the deposit check on leaving and selection by mouse. Returning true swallows the event; what is
// not handled goes on to the dialog.
bool Tfrmreadermanage_add::eventFilter(QObject* o, QEvent* e)
{
    if (o == Image1) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            Image1DblClick();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    QWidget* w = fieldOf(o);
    if (e->type() == QEvent::KeyPress && w) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // From Edtdzbh at index 0, Enter moves to Edtdzxm at index 1. The key is swallowed for
            // a field in the chain even when there is no next one, and passed on for a field
            // outside it.
            const int at = chain_.indexOf(w);
            if (at >= 0 && at + 1 < chain_.size())
                chain_[at + 1]->setFocus(Qt::TabFocusReason);
            return at >= 0;
        }
        // Only the deposit is filtered as money; the three counts use the stricter call. Text
        // pasted with the mouse does not come through here, which is why readRecord parses the
        // values again.
        const bool money = w == Edtyjje;
        if ((money || w == Edtbcjs || w == Edtljjs || w == Edtcqcs) && !digitKeyAllowed(k->text(), money))
            return true;
    } else if (o == Edtyjje && !Edtyjje->isReadOnly() && leftForAnotherControl(e)) {
        // The result is not used, so the focus change is not held back; an amount that does not
        // parse is refused later in readRecord.
        EdtyjjeExit();
    } else if (e->type() == QEvent::MouseButtonRelease
               && (o == Edtdzbh || o == Edtbcjs || o == Edtljjs || o == Edtcqcs || o == Edtyjje)) {
        // Selects the whole value so that typing replaces it. This waits for the release because
        // the press places the cursor and would drop the selection.
        static_cast<QLineEdit*>(o)->selectAll();
    }
    return QDialog::eventFilter(o, e);
}

// Stops at the first field that fails, puts the focus there and returns false, so the operator
// sees one message at a time. Whether numbers parse is left to readRecord.
bool Tfrmreadermanage_add::checkFields()
{
    auto refuse = [this](QWidget* focus, const QString& text, QMessageBox::Icon icon = QMessageBox::Information) {
        return refuseField(this, focus, text, icon);
    };
    if (!numberAccepted(this, Edtdzbh, QStringLiteral("读者")))
        return false;
    if (Edtdzxm->text().trimmed().isEmpty())
        return refuse(Edtdzxm, QStringLiteral("读者姓名不能为空！"));
    const QString category = Cmbdzlx->currentText().trimmed();
    if (category.isEmpty())
        return refuse(Cmbdzlx, QStringLiteral("读者类别不能为空！"));
    // The category must exist in dzlb under exactly the trimmed name. If the query fails nothing
    // is known about it, so the save is refused.
    bool known = false;
    try {
        known = scalar(DM->FDCon1, QStringLiteral("SELECT count(*) FROM dzlb WHERE lbmc = :c"),
                       {{QStringLiteral("c"), category}})
                    .toLongLong()
            > 0;
    } catch (const DbError& e) {
        error(this, e.text());
        return false;
    }
    if (!known)
        return refuse(Cmbdzlx, QStringLiteral("该读者类别没有登记过，请从下拉列表中选取！"), QMessageBox::Warning);
    if (Edtbcjs->text().trimmed().isEmpty())
        return refuse(Edtbcjs, QStringLiteral("本次借阅栏不能为空！"));
    if (Edtljjs->text().trimmed().isEmpty())
        return refuse(Edtljjs, QStringLiteral("累计借阅栏不能为空！"));
    if (Edtcqcs->text().trimmed().isEmpty())
        return refuse(Edtcqcs, QStringLiteral("超期次数栏不能为空！"));
    if (Edtyjje->text().trimmed().isEmpty())
        return refuse(Edtyjje, QStringLiteral("押金金额栏不能为空！"));
    return true;
}

// The JPEG to store: a JPEG shown as it was read, a bitmap or a capture
// encoded here; nothing is read from or written to a file.
bool Tfrmreadermanage_add::photoBytes(QByteArray* jpeg)
{
    // An empty array together with a true result means that the reader has no photo; false is kept
    // for a picture that could not be encoded.
    jpeg->clear();
    if (Image1->isEmpty())
        return true;
    const QString source = Lblphototype->text().trimmed().toLower();
    // With an empty source and bytes present, the bytes are used as they are. With "select.bmp" or
    // "pz.bmp", or with no bytes at all, the shown picture is encoded below.
    if (!source.endsWith(QLatin1String("bmp")) && !shownJpeg_.isEmpty()) {
        *jpeg = shownJpeg_;
        return true;
    }
    *jpeg = jpegBytes(Image1->picture());
    if (jpeg->isEmpty()) {
        error(this, QStringLiteral("照片无法转换为JPEG格式！"));
        return false;
    }
    return true;
}

// Turns the fields into a record. On false the record may be partly filled and must be dropped, as
// save does; a message has been shown by then.
bool Tfrmreadermanage_add::readRecord(ReaderRecord* r)
{
    // Accepts a whole number within 64 bits, ignoring outer spaces. "12" gives 12, while "1.5" or
    // an overflowing number gives the message and moves the focus to the field.
    const auto count = [this](QLineEdit* field, qint64* value) {
        bool ok = false;
        *value = field->text().trimmed().toLongLong(&ok);
        if (!ok) {
            error(this, QStringLiteral("“%1”不是有效的整数。").arg(field->text().trimmed()));
            field->setFocus();
        }
        return ok;
    };
    // The chain stops at the first bad count, so there is one message and the focus stays on the
    // field it names.
    if (!count(Edtbcjs, &r->borrowedNow) || !count(Edtljjs, &r->borrowedTotal) || !count(Edtcqcs, &r->overdue))
        return false;
    // What the operator left as it was shown stays as it is stored: a
    // balance that moved meanwhile is not put back, a reader registered
    // without a date gets none.
    if (adding_ || Edtyjje->text() != shownDeposit_) {
        qint64 cents = 0;
        if (!parseCents(Edtyjje->text().trimmed(), &cents)) {
            showMessage(this, QStringLiteral("输入的不是货币型数据格式！请检查。"), QStringLiteral("提示"),
                        QMessageBox::Critical);
            Edtyjje->setFocus();
            return false;
        }
        r->depositCents = cents;
    }
    if (adding_ || dateFieldText(DTRegdate) != shownRegdate_)
        r->registered = dateFieldText(DTRegdate);
    // The last step that can fail; from here on texts are only trimmed and copied.
    if (!photoBytes(&r->photoJpeg))
        return false;
    r->number = Edtdzbh->text().trimmed();
    r->name = Edtdzxm->text().trimmed();
    r->initials = Edtpyjm->text().trimmed();
    r->sex = Cmbsex->currentText().trimmed();
    r->category = Cmbdzlx->currentText().trimmed();
    r->department = Cmbdwbm->currentText().trimmed();
    r->phone = Edtphone->text().trimmed();
    r->status = Edtdzzt->text().trimmed();
    r->memo = Edtmemo->toPlainText().trimmed();
    return true;
}

void Tfrmreadermanage_add::BtnSaveClick()
{
    if (checkFields())
        save();
}

// Stores the record and acts on the outcome. Every failure returns with the form open and the
// entries intact, so the operator can correct them and save again.
void Tfrmreadermanage_add::save()
{
    ReaderRecord record;
    if (!readRecord(&record))
        return;
    const bool fromCamera = Lblphototype->text().trimmed().toLower() == kCameraSource;
    ReaderSaveResult result;
    try {
        // Lives only inside the try block, so the wait cursor is gone before any of the messages
        // below or in the handler appears.
        Hourglass wait;
        result = adding_ ? addReader(DM->FDCon1, record) : modifyReader(DM->FDCon1, readerId_, record);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // A number that is already taken or belongs to a departed reader can be cured by entering
    // another, so the focus goes back to the number field.
    if (result == ReaderSaveResult::Duplicate) {
        info(this, QStringLiteral("该读者编号已存在！请重新输入。"), QStringLiteral("编号重复"));
        Edtdzbh->setFocus();
        return;
    }
    if (result == ReaderSaveResult::Departed) {
        warn(this, departedNumberText(record.number), QStringLiteral("编号不能使用"));
        Edtdzbh->setFocus();
        return;
    }
    // The row vanished between loading and saving. Another number would not help, so the focus is
    // not moved.
    if (result == ReaderSaveResult::Missing) {
        warn(this, QStringLiteral("准备修改的读者资料已不存在，可能已经被其它客户端删除！"), QStringLiteral("提醒"));
        return;
    }
    afterSave(fromCamera);
    // After an addition the form stays open for the next reader; after a change it closes. The
    // number is proposed after emptyFields, which would otherwise wipe it.
    if (adding_) {
        info(this, QStringLiteral("读者资料添加成功！"));
        emptyFields();
        proposeNumber();
    } else {
        info(this, QStringLiteral("读者资料修改成功！"));
        accept();
    }
}

// The reader is stored: the capture's file goes, and the list reads the rows
// again (a list that cannot be read is said and does not undo the save).
void Tfrmreadermanage_add::afterSave(bool fromCamera)
{
    if (fromCamera)
        removePendingPhoto();
    // The list is optional: without setList there is nothing to refresh.
    if (!list_)
        return;
    try {
        list_->refresh();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// The registration date and the status stay for the next reader.
void Tfrmreadermanage_add::emptyFields()
{
    // The name is cleared before the initials, because clearing it runs EdtdzxmChange, which
    // writes to the initials field.
    for (QLineEdit* e : {Edtdzbh, Edtdzxm, Edtpyjm, Edtphone})
        e->clear();
    for (QComboBox* c : {Cmbsex, Cmbdzlx, Cmbdwbm})
        c->setCurrentText(QString());
    Edtmemo->clear();
    for (QLineEdit* e : {Edtbcjs, Edtljjs, Edtcqcs, Edtyjje})
        e->setText(QStringLiteral("0"));
    // Without this the next reader would be stored with the photo of the one before.
    ClearBtnClick();
    Edtdzbh->setFocus();
}

// Replaces picture, bytes and source together. Changing one alone could make photoBytes store
// bytes that belong to another picture. Empty bytes mean that the picture is encoded on saving.
void Tfrmreadermanage_add::showPhoto(const QImage& picture, const QByteArray& jpeg, const QString& source)
{
    Image1->setPicture(picture);
    shownJpeg_ = jpeg;
    Lblphototype->setText(source);
}

void Tfrmreadermanage_add::SelectBtnClick()
{
    const QString path = chooseOpenFile(
        this, QStringLiteral("选择图片"), QString(),
        QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
    if (path.isEmpty())
        return;
    const QString name = path.trimmed().toLower();
    const bool jpeg = name.endsWith(QLatin1String("jpg")) || name.endsWith(QLatin1String("jpeg"));
    // The file dialog's filter is not relied on: a name with another ending is ignored without a
    // message and the current photo stays.
    if (!jpeg && !name.endsWith(QLatin1String("bmp")))
        return;
    QImage picture;
    QByteArray bytes;
    QString why;
    if (!readPictureFile(path, &picture, &bytes, &why)) {
        error(this, QStringLiteral("无法读取图片文件“%1”：%2").arg(path, why));
        return;
    }
    // The ending decides the source mark. For "A.JPG" the bytes are kept if the content really is
    // JPEG; for a name ending in "bmp" they are dropped, so the picture is encoded on saving
    // whatever the file contained.
    showPhoto(picture, jpeg ? bytes : QByteArray(), jpeg ? QString() : kBitmapSource);
}

void Tfrmreadermanage_add::ClearBtnClick() { showPhoto(QImage(), QByteArray(), QString()); }

void Tfrmreadermanage_add::BtnCamraClick()
{
    openCameraCapture(this);
    // Once the source says the picture is a capture, JPEG bytes from an earlier photo no longer
    // belong to it. With any other source the earlier photo and its bytes are left alone.
    if (Lblphototype->text().trimmed().toLower() == kCameraSource)
        shownJpeg_.clear();
}

void Tfrmreadermanage_add::BtnBigPicClick()
{
    if (Image1->isEmpty()) {
        info(this, QStringLiteral("暂时还没有选好照片文件！"), QStringLiteral("提醒"));
        return;
    }
    Tfrmviewphoto viewer(this);
    // A deep copy, so the viewer has pixels of its own and cannot affect the photo to be saved.
    viewer.setPicture(Image1->picture().copy());
    runModal(&viewer);
}

// A code table in pick mode: its right first, then the flag it clears on closing.
template <class Window>
void pickFrom(QWidget* editor, const QString& right, bool& flag)
{
    if (!checkRight(editor, right))
        return;
    // Set only once the right is confirmed: on a refusal no window opens, so nothing would clear
    // the flag again. The window reads it in pick mode, so it must be set before the window is
    // built.
    flag = true;
    Window window(editor);
    runModal(&window);
}

void Tfrmreadermanage_add::BtnSelectDzlbClick()
{
    pickFrom<Tfrmsetdzlb>(this, QStringLiteral("set_dzlb"), DzlbForReaderEdit);
}

void Tfrmreadermanage_add::BtnSelectDwbmClick()
{
    pickFrom<Tfrmsetdzbm>(this, QStringLiteral("set_dwbm"), DzbmForReaderEdit);
}

// Opens the form and returns once it is closed. ReaderAddMode must be set beforehand; with 1 the
// row is ignored. The form keeps a pointer to the list and refreshes it after each save, so the
// list must outlive this call.
void showReaderEditor(QWidget* parent, QueryModel& list, int row)
{
    Tfrmreadermanage_add editor(parent);
    editor.setList(&list);
    if (ReaderAddMode != 1)
        editor.loadReader(list, row);
    runModal(&editor);
}

} // namespace zorvik
