/*
 * Edits the library's system parameters on five tab pages: names, fines and search defaults,
 * numbering rules, background picture and IC card reader. The first show reads one settings record
 * and spreads it over all pages; after that each page is saved on its own. Every save goes through
 * savePage, which runs the page's save function and shows its refusal, its success or the database
 * error. The picture page works on the image in preview_, and the IC page uses the shared card
 * reader, which is released again when the dialog closes. Saved names and background are also
 * passed on to the main window through MainWindowLink.
 */
#include "app/Tfrmsetxtcs.h"

#include "app/SystemParameters.h"
#include "shared/TDM.h"
#include "app/ui/MainWindowLink.h"
#include "readers/Tfrmviewphoto.h"
#include "shared/Environment.h"
#include "shared/IcReaderLibrary.h"
#include "shared/db/TableWriter.h"
#include "shared/state.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"

#include "shared/ui/FirstShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvik {

namespace {
// Returns the widget itself, so creating, naming and storing fit in one expression. The names
// matter at run time: focusField looks fields up by them.
template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = named(new QPushButton(text, parent), name);
    // Stops Enter in an input from pressing one of the dialog's save or exit buttons.
    b->setAutoDefault(false);
    return b;
}

// A page: its fields on top, its save and exit buttons below.
QWidget* page(QWidget* body, QPushButton* save, QPushButton* exit)
{
    // Created without a parent. The layouts move the body and both buttons into it, and addTab
    // then hands the page to the tab widget, which owns it from there on.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addWidget(body, 1);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(save);
    h->addWidget(exit);
    v->addLayout(h);
    return w;
}
} // namespace

Tfrmsetxtcs::Tfrmsetxtcs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetxtcs"));
    setWindowTitle(QStringLiteral("系统参数设置"));
    PageControl1 = named(new QTabWidget(this), "PageControl1");

    // 名称设置
    auto* names = new QWidget;
    auto* f1 = new QFormLayout(names);
    Edtsoftname = named(new QLineEdit(names), "Edtsoftname");
    Edttsg_name = named(new QLineEdit(names), "Edttsg_name");
    f1->addRow(QStringLiteral("设置软件名称："), Edtsoftname);
    f1->addRow(QStringLiteral("设置图书馆名称："), Edttsg_name);
    Btn_Tab1_Save = button(this, QStringLiteral("保存"), "Btn_Tab1_Save");
    Btn_Tab1_Exit = button(this, QStringLiteral("退出"), "Btn_Tab1_Exit");
    PageControl1->addTab(page(names, Btn_Tab1_Save, Btn_Tab1_Exit), QStringLiteral("名称设置"));

    // 其它参数
    auto* other = new QWidget;
    auto* f2 = new QFormLayout(other);
    Edtbookfakuan = named(new QLineEdit(other), "Edtbookfakuan");
    Edtqikanfakuan = named(new QLineEdit(other), "Edtqikanfakuan");
    // Only filters the characters typed: an empty field or "1.2.3" still matches, so the amount
    // has to be judged when the page is saved.
    for (QLineEdit* e : {Edtbookfakuan, Edtqikanfakuan})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    // Puts the unit label beside the field. Adding the field to this layout moves it from the page
    // into the small row widget.
    auto fineRow = [other](QLineEdit* e) {
        auto* w = new QWidget(other);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        h->addWidget(new QLabel(QStringLiteral("元/天"), w));
        return w;
    };
    f2->addRow(QStringLiteral("图书超期罚款："), fineRow(Edtbookfakuan));
    f2->addRow(QStringLiteral("期刊超期罚款："), fineRow(Edtqikanfakuan));
    Cmbsearch_fs = named(new QComboBox(other), "Cmbsearch_fs");
    Cmbsearch_fs->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询")});
    f2->addRow(QStringLiteral("数据查询默认："), Cmbsearch_fs);
    chk1 = named(new QCheckBox(QStringLiteral("每次软件关闭退出时，都提示备份数据。"), other), "chk1");
    f2->addRow(chk1);
    Btn_Tab2_Save = button(this, QStringLiteral("保存"), "Btn_Tab2_Save");
    Btn_Tab2_Exit = button(this, QStringLiteral("退出"), "Btn_Tab2_Exit");
    PageControl1->addTab(page(other, Btn_Tab2_Save, Btn_Tab2_Exit), QStringLiteral("其它参数"));

    // 编号规则
    auto* numbering = new QWidget;
    auto* g3 = new QGridLayout(numbering);
    auto digits = [](QLineEdit* e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return e;
    };
    bookid_len_Edt = digits(named(new QLineEdit(numbering), "bookid_len_Edt"));
    qikanid_len_Edt = digits(named(new QLineEdit(numbering), "qikanid_len_Edt"));
    readerid_len_Edt = digits(named(new QLineEdit(numbering), "readerid_len_Edt"));
    Edtbookid_first = named(new QLineEdit(numbering), "Edtbookid_first");
    Edtqikanid_first = named(new QLineEdit(numbering), "Edtqikanid_first");
    Edtreaderid_first = named(new QLineEdit(numbering), "Edtreaderid_first");
    Chk_auto_bookid = named(new QCheckBox(QStringLiteral("自动生成编号"), numbering), "Chk_auto_bookid");
    Chk_auto_qikanid = named(new QCheckBox(QStringLiteral("自动生成编号"), numbering), "Chk_auto_qikanid");
    Chk_auto_readerid = named(new QCheckBox(QStringLiteral("自动生成编号"), numbering), "Chk_auto_readerid");
    const QString kinds[3] = {QStringLiteral("图书"), QStringLiteral("期刊"), QStringLiteral("读者")};
    QLineEdit* lens[3] = {bookid_len_Edt, qikanid_len_Edt, readerid_len_Edt};
    QLineEdit* firsts[3] = {Edtbookid_first, Edtqikanid_first, Edtreaderid_first};
    QCheckBox* autos[3] = {Chk_auto_bookid, Chk_auto_qikanid, Chk_auto_readerid};
    // Row k belongs to the same kind in all four arrays: 0 books, 1 periodicals, 2 readers.
    // Changing the order of one array alone would put fields beside the wrong label.
    for (int k = 0; k < 3; ++k) {
        g3->addWidget(new QLabel(kinds[k] + QStringLiteral("编号位数(不计前缀)："), numbering), k, 0);
        g3->addWidget(lens[k], k, 1);
        g3->addWidget(new QLabel(QStringLiteral("编号前缀为："), numbering), k, 2);
        g3->addWidget(firsts[k], k, 3);
        g3->addWidget(autos[k], k, 4);
        lens[k]->installEventFilter(this);
        // The row number travels with the length field. The event filter passes it on as the kind,
        // and its presence tells length fields from other inputs.
        lens[k]->setProperty("zv_kind", k);
    }
    g3->setRowStretch(3, 1);
    Btn_Tab3_Save = button(this, QStringLiteral("保存"), "Btn_Tab3_Save");
    Btn_Tab3_Exit = button(this, QStringLiteral("退出"), "Btn_Tab3_Exit");
    PageControl1->addTab(page(numbering, Btn_Tab3_Save, Btn_Tab3_Exit), QStringLiteral("编号规则"));

    // 背景图片
    auto* picture = new QWidget;
    auto* v4 = new QVBoxLayout(picture);
    Image1 = named(new QLabel(picture), "Image1");
    Image1->setFixedSize(320, 200);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setAlignment(Qt::AlignCenter);
    // QLabel has no double-click signal, so the event filter catches the double click for the
    // large view.
    Image1->installEventFilter(this);
    PicEdt = named(new QLineEdit(picture), "PicEdt");
    // The name comes only from choosing or restoring a picture, so it cannot be typed apart from
    // the image.
    PicEdt->setReadOnly(true);
    PicSearchBtn = button(picture, QStringLiteral("选择图片"), "PicSearchBtn");
    RestorePicBtn = button(picture, QStringLiteral("恢复默认"), "RestorePicBtn");
    auto* h4 = new QHBoxLayout;
    h4->addWidget(PicEdt, 1);
    h4->addWidget(PicSearchBtn);
    h4->addWidget(RestorePicBtn);
    v4->addWidget(Image1, 0, Qt::AlignHCenter);
    v4->addLayout(h4);
    Btn_Tab4_Save = button(this, QStringLiteral("保存"), "Btn_Tab4_Save");
    Btn_Tab4_Exit = button(this, QStringLiteral("退出"), "Btn_Tab4_Exit");
    PageControl1->addTab(page(picture, Btn_Tab4_Save, Btn_Tab4_Exit), QStringLiteral("背景图片"));

    // IC卡设置
    auto* ic = new QWidget;
    auto* f5 = new QFormLayout(ic);
    Chk_IC_Read = named(new QCheckBox(QStringLiteral("使用IC卡读卡器"), ic), "Chk_IC_Read");
    f5->addRow(Chk_IC_Read, new QLabel(QStringLiteral("(在读IC卡的地方按F8键读IC卡)"), ic));
    Cmbckh = named(new QComboBox(ic), "Cmbckh");
    // Index 0 is COM1 and index 7 is COM8. The index, not the port number, is what is loaded,
    // tested and saved.
    for (int i = 1; i <= 8; ++i)
        Cmbckh->addItem(QStringLiteral("COM%1").arg(i));
    Cmbbtl = named(new QComboBox(ic), "Cmbbtl");
    // A speed outside the list may be typed, so the text has to go through typedSpeed before use.
    Cmbbtl->setEditable(true);
    Cmbbtl->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                      QStringLiteral("14000"), QStringLiteral("19200"), QStringLiteral("28800"), QStringLiteral("38400"),
                      QStringLiteral("57600"), QStringLiteral("115200")});
    f5->addRow(QStringLiteral("串口号："), Cmbckh);
    f5->addRow(QStringLiteral("波特率："), Cmbbtl);
    f5->addRow(new QLabel(QStringLiteral("(读出卡号作读者编号使用)"), ic));
    f5->addRow(new QLabel(QStringLiteral("软件支持大部分明华非接触式IC卡"), ic));
    BtnTest = button(ic, QStringLiteral("测试"), "BtnTest");
    BtnTest->setMinimumWidth(90);
    f5->addRow(QString(), BtnTest);
    f5->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    Btn_IC_Save = button(this, QStringLiteral("保存"), "Btn_IC_Save");
    BitBtn2 = button(this, QStringLiteral("退出"), "BitBtn2");
    PageControl1->addTab(page(ic, Btn_IC_Save, BitBtn2), QStringLiteral("IC卡设置"));

    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);
    resize(560, 360);

    // The length fields already have this filter. Qt keeps one entry per filter object, so their
    // events still arrive once.
    for (QLineEdit* e : {Edtsoftname, Edttsg_name, Edtbookfakuan, Edtqikanfakuan, bookid_len_Edt, qikanid_len_Edt,
                         readerid_len_Edt, Edtbookid_first, Edtqikanid_first, Edtreaderid_first})
        e->installEventFilter(this);

    connect(Btn_Tab1_Save, &QPushButton::clicked, this, &Tfrmsetxtcs::Btn_Tab1_SaveClick);
    connect(Btn_Tab2_Save, &QPushButton::clicked, this, &Tfrmsetxtcs::Btn_Tab2_SaveClick);
    connect(Btn_Tab3_Save, &QPushButton::clicked, this, &Tfrmsetxtcs::Btn_Tab3_SaveClick);
    connect(Btn_Tab4_Save, &QPushButton::clicked, this, &Tfrmsetxtcs::Btn_Tab4_SaveClick);
    connect(Btn_IC_Save, &QPushButton::clicked, this, &Tfrmsetxtcs::Btn_IC_SaveClick);
    for (QPushButton* b : {Btn_Tab1_Exit, Btn_Tab2_Exit, Btn_Tab3_Exit, Btn_Tab4_Exit, BitBtn2})
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    connect(PicSearchBtn, &QPushButton::clicked, this, &Tfrmsetxtcs::PicSearchBtnClick);
    connect(RestorePicBtn, &QPushButton::clicked, this, &Tfrmsetxtcs::RestorePicBtnClick);
    connect(Chk_IC_Read, &QCheckBox::clicked, this, &Tfrmsetxtcs::Chk_IC_ReadClick);
    connect(BtnTest, &QPushButton::clicked, this, &Tfrmsetxtcs::BtnTestClick);
}

// Last chance to release the reader when neither close path ran. closeReader uses DM, which must
// then still exist.
Tfrmsetxtcs::~Tfrmsetxtcs() { closeReader(); }

void Tfrmsetxtcs::remind(const QString& text) { info(this, text, QStringLiteral("提醒")); }

// The name must equal an object name set in the constructor; an empty or unknown one leaves the
// focus where it is.
void Tfrmsetxtcs::focusField(const QString& name)
{
    if (name.isEmpty())
        return;
    if (auto* w = findChild<QWidget*>(name))
        w->setFocus();
}

// Fills every page from one settings record. If reading fails, the error is shown and the fields
// stay as the constructor left them.
void Tfrmsetxtcs::load()
{
    PageControl1->setCurrentIndex(0);
    QVariantMap s;
    try {
        s = DM->FDTable1.readSettings();
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    Edtsoftname->setText(s.value(QStringLiteral("title")).toString());
    Edttsg_name->setText(s.value(QStringLiteral("tsgmc")).toString());
    // A rate never set stays empty, for the save to ask for it.
    const auto rate = [&s](const char* column) {
        // A column missing from the map gives an invalid QVariant, which counts as null too and so
        // also shows as empty.
        const QVariant v = s.value(QLatin1String(column));
        return v.isNull() ? QString() : centsText(storedCents(v));
    };
    Edtbookfakuan->setText(rate("book_cqfk"));
    Edtqikanfakuan->setText(rate("qikan_cqfk"));
    // Only a stored 1 selects the exact search; a missing or other value falls back to the fuzzy
    // one at index 0.
    Cmbsearch_fs->setCurrentIndex(s.value(QStringLiteral("searchdefault")).toInt() == 1 ? 1 : 0);
    // Any non-zero value ticks this box, whereas the automatic numbering boxes below are ticked
    // only by exactly 1. A missing value becomes 0 and leaves either kind unticked.
    chk1->setChecked(s.value(QStringLiteral("back_hint")).toInt() != 0);
    bookid_len_Edt->setText(s.value(QStringLiteral("bookid_len")).toString());
    Edtbookid_first->setText(s.value(QStringLiteral("bookid_first")).toString());
    Chk_auto_bookid->setChecked(s.value(QStringLiteral("bookid_auto")).toInt() == 1);
    qikanid_len_Edt->setText(s.value(QStringLiteral("qikanid_len")).toString());
    Edtqikanid_first->setText(s.value(QStringLiteral("qikanid_first")).toString());
    Chk_auto_qikanid->setChecked(s.value(QStringLiteral("qikanid_auto")).toInt() == 1);
    readerid_len_Edt->setText(s.value(QStringLiteral("dzbh_len")).toString());
    Edtreaderid_first->setText(s.value(QStringLiteral("dzbh_first")).toString());
    Chk_auto_readerid->setChecked(s.value(QStringLiteral("dzbh_auto")).toInt() == 1);
    // Stays empty until a picture is chosen or the default restored, so saving before that passes
    // the stored picture's preview with an empty name.
    PicEdt->clear();
    QImageReader reader(backgroundPath(s.value(QStringLiteral("picpath")).toString()));
    setPreview(reader.read());
    Chk_IC_Read->setChecked(s.value(QStringLiteral("Is_IC_Read")).toInt() != 0);
    // Clamped to the eight ports: a missing value becomes 0 and selects COM1, a stored 12 becomes
    // 7 and selects COM8.
    Cmbckh->setCurrentIndex(qBound(0, s.value(QStringLiteral("IC_Ckh")).toInt(), 7));
    Cmbbtl->setEditText(s.value(QStringLiteral("IC_Btl")).toString());
    // Saving the reader settings stays locked until a connection test succeeds.
    Btn_IC_Save->setEnabled(false);
    // setChecked does not emit clicked, so Chk_IC_ReadClick did not run and the test button has to
    // be set here.
    BtnTest->setEnabled(Chk_IC_Read->isChecked());
}

// Keeps the image at full size in preview_ for saving and the large view; only the label gets a
// copy stretched to 320 x 200, whatever its proportions. A null image empties both.
void Tfrmsetxtcs::setPreview(const QImage& image)
{
    preview_ = image;
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image).scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void Tfrmsetxtcs::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loading again on a later show would overwrite inputs not saved yet.
    if (firstShow(this))
        load();
}

// Called from the destructor, closeEvent and done, more than one of which can run for a single
// closing. The flag lets the first call do the work and turns the others into no-ops until
// BtnTestClick clears it.
void Tfrmsetxtcs::closeReader()
{
    if (readerClosed_)
        return;
    readerClosed_ = true;
    closeSharedIcReader();
    DM->FDQuery9.close();
}

void Tfrmsetxtcs::closeEvent(QCloseEvent* e)
{
    closeReader();
    QDialog::closeEvent(e);
}

// Accept and reject both end here without a close event, as with the exit buttons, so the reader
// must be released on this path as well.
void Tfrmsetxtcs::done(int r)
{
    closeReader();
    QDialog::done(r);
}

// A page's save: its refusal (with the focus on its field) or its success
// message; a database error is shown and nothing more happens.
bool Tfrmsetxtcs::savePage(const std::function<ParameterRefusal()>& save, const QString& success)
{
    try {
        // The page's whole function runs inside the try, so a database error anywhere in it ends
        // in the message below, and the success text is skipped.
        const ParameterRefusal r = save();
        if (!r.ok()) {
            // The icon is chosen by comparing the full message text. Rewording that message where
            // it is produced, without changing it here, would drop the critical icon.
            if (r.message == QStringLiteral("输入的不是货币型数据！请检查。"))
                showMessage(this, r.message, QStringLiteral("提示"), QMessageBox::Critical);
            else
                remind(r.message);
            focusField(r.field);
            return false;
        }
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return false;
    }
    remind(success);
    return true;
}

void Tfrmsetxtcs::Btn_Tab1_SaveClick()
{
    const QString title = Edtsoftname->text().trimmed();
    const QString library = Edttsg_name->text().trimmed();
    // The caption and the status bar change at once, before the message is read.
    savePage(
        [&] {
            // The save gets the texts as typed, while the main window gets the trimmed ones. The
            // window is changed only after an accepted save, and each hook is tested first because
            // it may be unset.
            ParameterRefusal r = saveNames(DM->FDCon1, Edtsoftname->text(), Edttsg_name->text());
            if (r.ok() && MainWindowLink::setCaption)
                MainWindowLink::setCaption(title);
            if (r.ok() && MainWindowLink::setLibraryName)
                MainWindowLink::setLibraryName(library);
            return r;
        },
        QStringLiteral("图书馆名称更改成功！"));
}

void Tfrmsetxtcs::Btn_Tab2_SaveClick()
{
    savePage(
        [&] {
            return saveOtherParameters(DM->FDCon1, Edtbookfakuan->text(), Edtqikanfakuan->text(),
                                       Cmbsearch_fs->currentIndex() == 1, chk1->isChecked());
        },
        QStringLiteral("其它参数设置成功！"));
}

void Tfrmsetxtcs::Btn_Tab3_SaveClick()
{
    // Same order as the rows built in the constructor: books, periodicals, readers. The position
    // in the array is all that tells saveNumbering which rule is which.
    const NumberingInput rules[3] = {
        {bookid_len_Edt->text(), Edtbookid_first->text(), Chk_auto_bookid->isChecked()},
        {qikanid_len_Edt->text(), Edtqikanid_first->text(), Chk_auto_qikanid->isChecked()},
        {readerid_len_Edt->text(), Edtreaderid_first->text(), Chk_auto_readerid->isChecked()},
    };
    savePage([&] { return saveNumbering(DM->FDCon1, rules); }, QStringLiteral("编号规则参数设置成功！"));
}

void Tfrmsetxtcs::PicSearchBtnClick()
{
    const QString folder = programPath(QStringLiteral("pic"));
    const QString file = chooseOpenFile(this, QString(), folder, QStringLiteral("图片文件(*.jpg)"));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    const QImage image = reader.read();
    // Decoded before anything changes, so a file that is not a readable picture leaves the current
    // preview and name in place.
    if (image.isNull()) {
        error(this, reader.errorString(), QStringLiteral("出错了"));
        return;
    }
    setPreview(image);
    // Only the file name is kept, without its folder: sea.jpg for a file picked from any
    // directory. The image itself goes to the save through preview_.
    PicEdt->setText(QFileInfo(file).fileName());
}

void Tfrmsetxtcs::RestorePicBtnClick()
{
    const QString path = programPath(QStringLiteral("background.jpg"));
    QImageReader reader(path);
    // A missing file and an unreadable one both give a null image and so end in the same message.
    const QImage image = QFileInfo::exists(path) ? reader.read() : QImage();
    if (image.isNull()) {
        setPreview(QImage());
        remind(QStringLiteral("未找到软件所在文件夹里的“background.jpg”默认图片文件，请另选择背景图片！"));
        return;
    }
    setPreview(image);
    PicEdt->setText(QStringLiteral("background.jpg"));
}

void Tfrmsetxtcs::Btn_Tab4_SaveClick()
{
    savePage(
        [&] {
            // Saves the full-size image rather than the stretched one in the label; the main
            // window then receives the same image, without reading it back from disk.
            ParameterRefusal r = saveBackground(DM->FDCon1, preview_, PicEdt->text());
            if (r.ok() && MainWindowLink::setBackground)
                MainWindowLink::setBackground(preview_);
            return r;
        },
        QStringLiteral("背景图片设置成功！"));
}

void Tfrmsetxtcs::Image1DblClick()
{
    if (preview_.isNull()) {
        remind(QStringLiteral("没有预览的图片，无法查看大图！"));
        return;
    }
    Tfrmviewphoto viewer(this);
    // The viewer gets its own deep copy, so nothing it does to the picture can reach preview_,
    // which may still be saved.
    viewer.setPicture(preview_.copy());
    runModal(&viewer);
}

void Tfrmsetxtcs::Chk_IC_ReadClick() { BtnTest->setEnabled(Chk_IC_Read->isChecked()); }

// Reads the port speed from the editable box and returns false after showing an error if it is not
// a whole number. "9600" gives 9600; "96k" or an empty text gives false with the speed set to 0,
// so callers must check the result first.
bool Tfrmsetxtcs::typedSpeed(int* speed)
{
    bool ok = false;
    *speed = Cmbbtl->currentText().trimmed().toInt(&ok);
    if (!ok)
        error(this, QStringLiteral("“%1”不是有效的整数。").arg(Cmbbtl->currentText().trimmed()), QStringLiteral("错误"));
    return ok;
}

void Tfrmsetxtcs::BtnTestClick()
{
    int speed = 0;
    if (!typedSpeed(&speed))
        return;
    // Cleared before the attempt, so that closing the dialog runs closeReader's cleanup even when
    // opening fails.
    readerClosed_ = false;
    if (openSharedIcReader(Cmbckh->currentIndex(), speed)) {
        info(this, QStringLiteral("IC卡读卡器测试连接成功！请保存设置。"), QStringLiteral("提示"));
        Btn_IC_Save->setEnabled(true);
        Btn_IC_Save->setFocus();
    } else {
        warn(this, QStringLiteral("IC卡读卡器初始化错误，请检查读卡器\r\r是否连接或所选串口被占用？"), QStringLiteral("提醒"));
        // A failed test locks saving again, even if an earlier test had unlocked it.
        Btn_IC_Save->setEnabled(false);
    }
}

void Tfrmsetxtcs::Btn_IC_SaveClick()
{
    // The speed may have been edited since the test.
    int speed = 0;
    if (!typedSpeed(&speed))
        return;
    savePage(
        [&] {
            saveIcSettings(DM->FDCon1, Chk_IC_Read->isChecked(), Cmbckh->currentIndex(), speed);
            // saveIcSettings reports problems only by throwing as far as this page is concerned,
            // so an empty refusal is returned to fit savePage.
            return ParameterRefusal{};
        },
        QStringLiteral("IC卡设置参数保存成功！"));
}

// Handles three things: a double click on the preview, a click into an input, and leaving a length
// field. Only the double click is swallowed; the other events go on to their widget.
bool Tfrmsetxtcs::eventFilter(QObject* o, QEvent* e)
{
    if (o == Image1 && e->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(o);
    // Deferred by a zero timer because the field has not handled the press yet, and its own
    // handling would set the cursor and drop the selection.
    if (edit && e->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    // The kind property limits the check to the three length fields, and isVisible keeps a message
    // from popping up when focus is lost because the dialog is being hidden.
    if (edit && e->type() == QEvent::FocusOut && edit->property("zv_kind").isValid() && isVisible()) {
        const QString msg = lengthLeaveMessage(edit->property("zv_kind").toInt(), edit->text());
        if (!msg.isEmpty()) {
            remind(msg);
            // Focus is still on its way to another widget during this event, so it is brought back
            // only once control returns to the event loop.
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace zorvik
