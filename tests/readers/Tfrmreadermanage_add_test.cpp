/*
 * Tests the reader editor against a real table: its checks before a save, numbering, card reading,
 * renumbering, deposit, dates and photos, and then the list window and the picture viewer around
 * it. The fixture stores two readers, loads the shared list query and opens the editor in add or
 * modify mode through a global that must be set before the editor is built. A test then fills
 * fields, clicks save and compares the recorded messages, the focus and the stored row. Dialogs
 * opened from the editor are answered by the onModal callback, which has to be set before the
 * click that opens them.
 */
#include "readers/CameraPhoto.h"
#include "readers/ReaderRecords.h"
#include "readers/Readers.h"
#include "readers/Tfrmreadermanage.h"
#include "readers/Tfrmreadermanage_add.h"
#include "readers/Tfrmreadermanage_add_pz.h"
#include "readers/Tfrmsetdzlb.h"
#include "readers/Tfrmviewphoto.h"
#include "readers/ui/PhotoBox.h"
#include "shared/Environment.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "support/FakeCamera.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using namespace zorvik;

namespace {

// A missing or unreadable file gives empty bytes and no failure, so a comparison with known
// content is what shows that the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because a GoogleTest ASSERT can only be used in such a function. A failure ends
// this helper, while the calling test runs on. An existing file is emptied first.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Delivers a key press straight to the widget before returning. Line edits insert the event's
// text, so a key code of 0 with a text is enough to type a character.
void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Holds the editor under test and two picture files of different sizes, so that a stored photo can
// be traced to its source by its dimensions.
class ReaderEditorTest : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Automatic numbers and the card reader are off here; tests that need them switch them on
        // before they open the editor.
        exec(QStringLiteral("UPDATE zvset SET dzbh_auto = 0, dzbh_len = 4, dzbh_first = 'R', Is_IC_Read = 0"));
        // R0005 goes in before R0002, so the newest row doesn't have the largest number. The
        // numbering test depends on that order.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, regdate, lxdh, syyj, bcjs, ljjs, "
                            "cqcs, zt, bz, zhjsrq) VALUES "
                            "('R0005', '张三', 'ZS', '男', '普通读者', '一年级', '2025-03-04', '123', 12.5, 1, 7, 2, "
                            "'挂失', '备注', '2026-11-30'), "
                            "('R0002', '李四', 'LS', '女', '普通读者', '', '2025-03-05', '', 0, 0, 0, 0, '正常', '', NULL)"));
        // The editor gets a pointer to this query, and loadReader takes its values from a row of
        // it.
        DM->FDQy_Reader.setQuery(readerListSelect(), QStringLiteral("id"));
        jpegFile = QDir(folder()).filePath(QStringLiteral("face.jpg"));
        bmpFile = QDir(folder()).filePath(QStringLiteral("face.bmp"));
        ASSERT_TRUE(zorvik_test::testPicture({120, 160}).save(jpegFile, "JPG", 90));
        ASSERT_TRUE(zorvik_test::testPicture({90, 60}).save(bmpFile, "BMP"));
    }
    void TearDown() override
    {
        // The editor holds a pointer to the list query, so it goes before the query is cleared.
        editor.reset();
        DM->FDQy_Reader.clear();
        setCameraMaker({});
        setIcReader(nullptr);
        WindowFixture::TearDown();
    }
    void open(uint8_t mode, int row = -1)
    {
        // Mode 1 adds a reader, mode 0 modifies the one in the given row. The row isn't used when
        // adding, so its default of -1 is never looked up.
        ReaderAddMode = mode;
        // The new editor is built before the assignment destroys the one from an earlier call, so
        // a test may call open repeatedly.
        editor = std::make_unique<Tfrmreadermanage_add>();
        editor->setList(&DM->FDQy_Reader);
        if (mode == 0)
            editor->loadReader(DM->FDQy_Reader, row);
        editor->show();
        editor->activateWindow();
        // Qt reports no focus widget while none of the program's windows is active, so the focus
        // checks need an active editor. Activation arrives through events; the loop waits up to
        // 100 rounds of about 10 ms, roughly a second.
        for (int i = 0; i < 100 && !editor->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(editor->isActiveWindow());
    }
    // Sets the number, name and category. The category has to be a registered one, or the save is
    // refused.
    void fill(const QString& number, const QString& name)
    {
        editor->Edtdzbh->setText(number);
        editor->Edtdzxm->setText(name);
        editor->Cmbdzlx->setCurrentText(QStringLiteral("普通读者"));
    }
    bool focusIn(QWidget* w) const
    {
        // An editable combo box hands the focus to its inner line edit, so focus on a descendant
        // counts as well. With no focus widget the answer is false.
        QWidget* f = QApplication::focusWidget();
        return f && (f == w || w->isAncestorOf(f));
    }
    QVariant of(const QString& number, const QString& column)
    {
        // A column name can't be bound as a parameter, so it is pasted into the statement and must
        // be a literal from the test. The reader number is bound.
        return scalar(QStringLiteral("SELECT %1 FROM reader WHERE dzbh = :n").arg(column), {{"n", number}});
    }
    // Finds the list row that holds a number, or -1. Besides choosing the row to load, it shows
    // whether the list was refreshed after a save.
    int rowOf(const QString& number)
    {
        // The count is completed first; the loop would otherwise cover only the rows fetched so
        // far.
        DM->FDQy_Reader.ensureCount();
        for (int r = 0; r < DM->FDQy_Reader.rowCount(); ++r)
            if (DM->FDQy_Reader.value(r, QStringLiteral("dzbh")).toString() == number)
                return r;
        return -1;
    }

    std::unique_ptr<Tfrmreadermanage_add> editor;
    QString jpegFile;
    QString bmpFile;
};

// One step of a save that is tried again and again: the field to change, then the message, icon,
// title and focus expected from that save.
struct Refusal {
    const char* field; // objectName of the field set before the save
    const char* text;  // its new text
    const char* message;
    QMessageBox::Icon icon;
    const char* focus;
    const char* title = "提示";
};

TEST_F(ReaderEditorTest, SaveRefusesInOrderThenAdds)
{
    const QMessageBox::Icon I = QMessageBox::Information;
    // Each step repairs what the one before was refused for, so the save gets one check further.
    // The number is typed as " R0009 " with spaces and later found as R0009, so it is trimmed. The
    // quote is refused in the number but accepted in the name O'Neil.
    const Refusal steps[] = {
        {"Edtdzbh", "", "读者编号不能为空！", I, "Edtdzbh"},
        {"Edtdzbh", " R'9 ", "读者编号中不能出现引号！", I, "Edtdzbh"},
        {"Edtdzbh", " R0009 ", "读者姓名不能为空！", I, "Edtdzxm"},
        {"Edtdzxm", "O'Neil", "读者类别不能为空！", I, "Cmbdzlx"},
        {"Cmbdzlx", "PTDZ", "该读者类别没有登记过，请从下拉列表中选取！", QMessageBox::Warning, "Cmbdzlx"},
        {"Cmbdzlx", "普通读者", "本次借阅栏不能为空！", I, "Edtbcjs"},
        {"Edtbcjs", "0", "累计借阅栏不能为空！", I, "Edtljjs"},
        {"Edtljjs", "0", "超期次数栏不能为空！", I, "Edtcqcs"},
        {"Edtcqcs", "0", "押金金额栏不能为空！", I, "Edtyjje"},
        // Pasted texts the keys would have refused.
        {"Edtyjje", "1.2.3", "输入的不是货币型数据格式！请检查。", QMessageBox::Critical, "Edtyjje"},
        {"Edtyjje", "0", "“1.5”不是有效的整数。", QMessageBox::Critical, "Edtcqcs", "错误"},
        {"Edtcqcs", "2", "读者资料添加成功！", I, "Edtdzbh"},
    };
    open(1);
    // In add mode these boxes open with values, so they are emptied for their checks to be
    // reached.
    for (QLineEdit* e : {editor->Edtbcjs, editor->Edtljjs, editor->Edtcqcs, editor->Edtyjje})
        e->clear();
    editor->Edtdzbh->clear();
    for (const Refusal& s : steps) {
        SCOPED_TRACE(s.message);
        // The deposit is repaired and the overdue count spoiled in the same step. The save then
        // passes the money check and stops at 1.5, which isn't a whole number.
        if (s.field == QByteArray("Edtyjje") && QByteArray(s.text) == "0")
            editor->Edtcqcs->setText(QStringLiteral("1.5"));
        // Combo boxes and line edits take text through different calls, so the type is tried
        // first. Setting the text from code bypasses the filtering of typed keys.
        if (auto* box = editor->findChild<QComboBox*>(QLatin1String(s.field)))
            box->setCurrentText(QString::fromUtf8(s.text));
        else
            editor->findChild<QLineEdit*>(QLatin1String(s.field))->setText(QString::fromUtf8(s.text));
        messages.clear();
        editor->BtnSave->click();
        // Stops the test here if there is no message, because the next lines read the first one.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(s.message));
        EXPECT_EQ(messages[0].title, QString::fromUtf8(s.title));
        EXPECT_EQ(messages[0].icon, s.icon);
        EXPECT_TRUE(focusIn(editor->findChild<QWidget*>(QLatin1String(s.focus))));
    }
    EXPECT_EQ(of(QStringLiteral("R0009"), QStringLiteral("dzxm")).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(of(QStringLiteral("R0009"), QStringLiteral("cqcs")).toInt(), 2);
    // No step sets the date, so this is the one the editor filled in on opening.
    EXPECT_EQ(of(QStringLiteral("R0009"), QStringLiteral("regdate")).toString(), QStringLiteral("2026-12-17"));
}

TEST_F(ReaderEditorTest, AddStaysOpenEmptiedWithTheNextProposal)
{
    exec(QStringLiteral("UPDATE zvset SET dzbh_auto = 1"));
    open(1);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("新增读者资料"));
    // The newest row (R0002) decides, not the largest number.
    EXPECT_EQ(editor->Edtdzbh->text(), QStringLiteral("R0003"));
    EXPECT_TRUE(focusIn(editor->Edtdzxm));
    EXPECT_EQ(editor->Edtdzzt->text(), QStringLiteral("正常"));
    // When adding, the deposit and the borrow count can't be typed into; the modify test finds
    // both writable.
    EXPECT_TRUE(editor->Edtyjje->isReadOnly());
    EXPECT_TRUE(editor->Edtbcjs->isReadOnly());
    EXPECT_EQ(editor->Cmbdzlx->count(), 1);
    editor->DTRegdate->setDate(QDate(2026, 1, 2));
    fill(QStringLiteral("R0003"), QStringLiteral("王五"));
    // The short code comes from the name: setting 王五 produced WW without any typing in that box.
    EXPECT_EQ(editor->Edtpyjm->text(), QStringLiteral("WW"));
    editor->Cmbdwbm->setCurrentText(QStringLiteral("不在表里的部门"));
    editor->Edtmemo->setPlainText(QStringLiteral("x"));
    editor->BtnSave->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("读者资料添加成功！"));
    EXPECT_TRUE(editor->isVisible());
    // A department missing from the table is stored as typed, while an unregistered category is
    // refused.
    EXPECT_EQ(of(QStringLiteral("R0003"), QStringLiteral("dzbm")).toString(), QStringLiteral("不在表里的部门"));
    EXPECT_GE(rowOf(QStringLiteral("R0003")), 0);
    EXPECT_EQ(editor->Edtdzbh->text(), QStringLiteral("R0004"));
    EXPECT_TRUE(editor->Edtdzxm->text().isEmpty());
    EXPECT_TRUE(editor->Cmbdzlx->currentText().isEmpty());
    EXPECT_TRUE(editor->Cmbdwbm->currentText().isEmpty());
    EXPECT_TRUE(editor->Edtmemo->toPlainText().isEmpty());
    // The date is the one entry kept for the next reader, which helps when several are added for
    // the same day.
    EXPECT_EQ(editor->DTRegdate->date(), QDate(2026, 1, 2));
    EXPECT_EQ(editor->Edtdzzt->text(), QStringLiteral("正常"));
}

TEST_F(ReaderEditorTest, NumberingOnAnEmptyTableAndACardReplacingTheProposal)
{
    exec(QStringLiteral("DELETE FROM reader"));
    exec(QStringLiteral("UPDATE zvset SET dzbh_auto = 1, dzbh_len = 8, Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    FakeIcReader fake;
    setIcReader(&fake);
    open(1);
    // Without a row to continue from, counting starts at 1: the prefix R and eight digits, as
    // dzbh_len is 8.
    EXPECT_EQ(editor->Edtdzbh->text(), QStringLiteral("R00000001"));
    EXPECT_TRUE(editor->windowTitle().endsWith(QStringLiteral("  --按F8键读IC卡")));
    fake.card = 0x1234u;
    key(editor->Edtdzbh, Qt::Key_F8);
    // The card number replaces the proposed one, and the focus goes on to the name, the next field
    // to fill.
    EXPECT_EQ(editor->Edtdzbh->text(), icCardNumberText(0x1234));
    EXPECT_TRUE(focusIn(editor->Edtdzxm));
    // With no card on the reader, F8 empties the number and puts the focus there, so the number of
    // the earlier card can't be saved by mistake.
    fake.card.reset();
    key(editor->Edtdzxm, Qt::Key_F8);
    EXPECT_TRUE(editor->Edtdzbh->text().isEmpty());
    EXPECT_TRUE(focusIn(editor->Edtdzbh));
    // The fake reader is a local and ends with this function, before TearDown runs, so the editor
    // is destroyed while the fake still exists.
    editor.reset();
}

TEST_F(ReaderEditorTest, ADuplicateNumberIsRefusedInBothModes)
{
    open(1);
    fill(QStringLiteral("R0005"), QStringLiteral("王五"));
    editor->BtnSave->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("该读者编号已存在！请重新输入。"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("编号重复"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_TRUE(focusIn(editor->Edtdzbh));
    // Still the two readers of the fixture: the refused save added nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM reader")).toInt(), 2);

    open(0, rowOf(QStringLiteral("R0002")));
    editor->Edtdzbh->setText(QStringLiteral("R0005"));
    editor->Edtdzxm->setText(QStringLiteral("改名"));
    editor->BtnSave->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("该读者编号已存在！请重新输入。"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("编号重复"));
    EXPECT_TRUE(editor->isVisible());
    // The name was changed together with the number, so the old name shows that the whole save was
    // refused and not just the new number.
    EXPECT_EQ(of(QStringLiteral("R0002"), QStringLiteral("dzxm")).toString(), QStringLiteral("李四"));
}

TEST_F(ReaderEditorTest, ModifyShowsTheRowAndRenumbersTheReaderEverywhere)
{
    // Two other tables refer to the reader by number. Their rows must follow when R0005 becomes
    // R0100, or the loans and top-ups would lose their reader.
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tszt) VALUES ('R0005', '未还')"));
    exec(QStringLiteral("INSERT INTO chongzhi (dzbh, dzxm) VALUES ('R0005', '张三')"));
    open(0, rowOf(QStringLiteral("R0005")));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("修改读者资料"));
    const QStringList shown{editor->Edtdzbh->text(), editor->Edtdzxm->text(),    editor->Edtpyjm->text(),
                            editor->Cmbsex->currentText(), editor->Cmbdzlx->currentText(), editor->Edtphone->text(),
                            editor->Cmbdwbm->currentText(), editor->Edtbcjs->text(), editor->Edtljjs->text(),
                            editor->Edtcqcs->text(), editor->Edtyjje->text(),   editor->Edtdzzt->text(),
                            editor->Edtzhjsrq->text(), editor->Edtmemo->toPlainText()};
    // The stored 12.5 is shown as 12.50, with two decimals.
    EXPECT_EQ(shown, (QStringList{"R0005", "张三", "ZS", "男", "普通读者", "123", "一年级", "1", "7", "2", "12.50", "挂失",
                                  "2026-11-30", "备注"}));
    EXPECT_EQ(editor->DTRegdate->date(), QDate(2025, 3, 4));
    EXPECT_FALSE(editor->Edtbcjs->isReadOnly());
    EXPECT_FALSE(editor->Edtyjje->isReadOnly());
    editor->Edtdzbh->setText(QStringLiteral("R0100"));
    editor->Edtyjje->setText(QStringLiteral("20"));
    editor->BtnSave->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("读者资料修改成功！"));
    // A successful change closes the editor, unlike an addition, which leaves it open for the next
    // reader.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT dzbh FROM lentbook")).toString(), QStringLiteral("R0100"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT dzbh FROM chongzhi")).toString(), QStringLiteral("R0100"));
    EXPECT_EQ(of(QStringLiteral("R0100"), QStringLiteral("syyj")).toDouble(), 20.0);
    EXPECT_GE(rowOf(QStringLiteral("R0100")), 0);
}

TEST_F(ReaderEditorTest, WithoutTheRightTheDepositStaysAsStored)
{
    // The right is read from the database, so it has to be withdrawn before the editor opens.
    exec(QStringLiteral("UPDATE pass SET sjgl_readermanage_edityajin = 0"));
    open(0, rowOf(QStringLiteral("R0005")));
    EXPECT_TRUE(editor->Edtyjje->isReadOnly());
    editor->Edtdzxm->setText(QStringLiteral("张三三"));
    editor->BtnSave->click();
    EXPECT_EQ(of(QStringLiteral("R0005"), QStringLiteral("dzxm")).toString(), QStringLiteral("张三三"));
    // The name in the same save is changed, so this isn't a save that failed: the deposit alone is
    // left out.
    EXPECT_EQ(of(QStringLiteral("R0005"), QStringLiteral("syyj")).toDouble(), 12.5);
}

// An untouched save writes back what is stored: the deposit shows in exact
// yuan and cents at any size, read-only or not, and a balance that moved
// while the editor was open is not put back.
TEST_F(ReaderEditorTest, AnUntouchedSaveKeepsTheDepositExactly)
{
    // Amounts are kept as text so that the comparison is exact. The larger ones would lose their
    // cents if they were shown with six significant digits.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"99.99", "99.99"}, {"10000.55", "10000.55"}, {"123456.78", "123456.78"}, {"1234567.89", "1234567.89"}};
    for (const bool right : {true, false}) {
        exec(QStringLiteral("UPDATE pass SET sjgl_readermanage_edityajin = %1").arg(right ? 1 : 0));
        for (const auto& c : cases) {
            exec(QStringLiteral("UPDATE reader SET syyj = %1 WHERE dzbh = 'R0005'").arg(QLatin1String(c.stored)));
            // The statement above changes the table behind the loaded list; without a refresh the
            // editor would show the amount of the previous case.
            DM->FDQy_Reader.refresh();
            open(0, rowOf(QStringLiteral("R0005")));
            EXPECT_EQ(editor->Edtyjje->isReadOnly(), !right);
            EXPECT_EQ(editor->Edtyjje->text(), QLatin1String(c.shown)) << c.stored;
            takeMessages();
            editor->BtnSave->click();
            EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("读者资料修改成功！")}) << c.stored;
            // Formatted to two decimals by the database, so the comparison doesn't depend on how a
            // floating-point number is turned into text.
            EXPECT_EQ(scalar(QStringLiteral("SELECT printf('%.2f', syyj) FROM reader WHERE dzbh = 'R0005'")).toString(),
                      QLatin1String(c.stored));
        }
    }
    open(0, rowOf(QStringLiteral("R0005")));
    // The balance moves while the editor is open and still shows 1234567.89. The save changes only
    // the name, so the sum must be 1234572.89. The loop ended with the right withdrawn, so this
    // runs with a read-only deposit.
    exec(QStringLiteral("UPDATE reader SET syyj = syyj + 5 WHERE dzbh = 'R0005'"));
    editor->Edtdzxm->setText(QStringLiteral("张三三"));
    editor->BtnSave->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT printf('%.2f', syyj) FROM reader WHERE dzbh = 'R0005'")).toString(),
              QStringLiteral("1234572.89"));
}

// A reader registered without a date shows none and keeps none unless the
// operator sets one.
TEST_F(ReaderEditorTest, AnEmptyRegistrationDateStaysEmptyUntilOneIsSet)
{
    // A missing date may be stored as NULL or as an empty text, and an untouched save must keep
    // whichever it was.
    for (const char* stored : {"NULL", "''"}) {
        exec(QStringLiteral("UPDATE reader SET regdate = %1 WHERE dzbh = 'R0002'").arg(QLatin1String(stored)));
        DM->FDQy_Reader.refresh();
        open(0, rowOf(QStringLiteral("R0002")));
        EXPECT_EQ(editor->DTRegdate->text().trimmed(), QString()) << stored;
        editor->BtnSave->click();
        // quote() gives NULL and '' as different texts, which a plain select turned into a string
        // would not.
        EXPECT_EQ(scalar(QStringLiteral("SELECT quote(regdate) FROM reader WHERE dzbh = 'R0002'")).toString(),
                  QLatin1String(stored));
    }
    open(0, rowOf(QStringLiteral("R0002")));
    editor->DTRegdate->setDate(QDate(2026, 1, 2));
    editor->BtnSave->click();
    EXPECT_EQ(of(QStringLiteral("R0002"), QStringLiteral("regdate")).toString(), QStringLiteral("2026-01-02"));
}

TEST_F(ReaderEditorTest, EnterWalksTheFieldsAndCountsTakeDigitsOnly)
{
    open(0, rowOf(QStringLiteral("R0002")));
    // The order in which Enter moves through the editor. The loop presses it twelve times and
    // stops at the memo, the last field.
    const QList<QWidget*> chain{editor->Edtdzbh, editor->Edtdzxm, editor->Edtpyjm, editor->Cmbsex,
                                editor->Cmbdzlx, editor->Edtphone, editor->DTRegdate, editor->Cmbdwbm,
                                editor->Edtbcjs, editor->Edtljjs, editor->Edtcqcs, editor->Edtyjje, editor->Edtmemo};
    editor->Edtdzbh->setFocus();
    for (int i = 0; i + 1 < chain.size(); ++i) {
        // The key goes to the widget that really has the focus, which for an editable combo box is
        // its inner line edit.
        key(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_TRUE(focusIn(chain[i + 1])) << i;
    }
    // Counts drop both the letter and the point, so the keys 1 a . 2 leave 12.
    editor->Edtbcjs->clear();
    for (const char* typed : {"1", "a", ".", "2"})
        key(editor->Edtbcjs, 0, QString::fromLatin1(typed));
    // The deposit takes a point but no letter, so 1 a . 5 leaves 1.5.
    editor->Edtyjje->clear();
    for (const char* typed : {"1", "a", ".", "5"})
        key(editor->Edtyjje, 0, QString::fromLatin1(typed));
    EXPECT_EQ(editor->Edtbcjs->text(), QStringLiteral("12"));
    EXPECT_EQ(editor->Edtyjje->text(), QStringLiteral("1.5"));
}

TEST_F(ReaderEditorTest, PickButtonsCheckTheirRightsAndOpenTheirWindows)
{
    open(1);
    QStringList opened;
    onModal = [&](QDialog* d) {
        // The two flags tell the opened window that it was called from the editor. They are read
        // while the window is up, since the category flag must be off again after it closes.
        opened << d->objectName() + (DzlbForReaderEdit ? "+dzlb" : "") + (DzbmForReaderEdit ? "+dzbm" : "");
        d->reject();
    };
    editor->BtnSelectDzlb->click();
    editor->BtnSelectDwbm->click();
    EXPECT_EQ(opened, (QStringList{"Tfrmsetdzlb+dzlb", "Tfrmsetdzbm+dzbm"}));
    EXPECT_FALSE(DzlbForReaderEdit);
    // One right is set to 0 and the other to NULL: both must count as not granted.
    exec(QStringLiteral("UPDATE pass SET set_dzlb = 0, set_dwbm = NULL"));
    messages.clear();
    editor->BtnSelectDzlb->click();
    editor->BtnSelectDwbm->click();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(takeMessages(), QStringList(2, QStringLiteral("对不起，您没有这个权限！")));
}

TEST_F(ReaderEditorTest, PhotosAreStoredAsJpegAndNeverThroughAFile)
{
    QDir(folder()).mkpath(QStringLiteral("pic"));
    // Two files with the same name, one in the picture folder and one above it. Both have to come
    // through the saves below unchanged.
    writeFile(QDir(folder()).filePath(QStringLiteral("pic/background.jpg")), "keep");
    writeFile(QDir(folder()).filePath(QStringLiteral("background.jpg")), "keep too");
    // Lists the file names in both folders. Equal lists before and after show that no photo was
    // written to disk on its way to the database.
    const auto files = [this] {
        return QDir(folder()).entryList(QDir::Files) + QDir(folder() + "/pic").entryList(QDir::Files);
    };
    const QStringList before = files();
    open(1);
    // A chosen JPEG: its bytes unchanged.
    chosenPath = jpegFile;
    editor->SelectBtn->click();
    EXPECT_TRUE(dialogs.last().filter.contains(QStringLiteral("(*.jpg *.jpeg *.bmp)")));
    EXPECT_TRUE(editor->Lblphototype->text().isEmpty());
    fill(QStringLiteral("R0010"), QStringLiteral("甲"));
    editor->BtnSave->click();
    // Compared byte for byte: decoding and encoding the JPEG again would change the bytes and lose
    // quality.
    EXPECT_EQ(of(QStringLiteral("R0010"), QStringLiteral("photo")).toByteArray(), fileBytes(jpegFile));
    EXPECT_EQ(of(QStringLiteral("R0010"), QStringLiteral("pic_type")).toString(), QStringLiteral("jpg"));
    // The next reader starts without a photo.
    EXPECT_TRUE(editor->Image1->isEmpty());
    fill(QStringLiteral("R0011"), QStringLiteral("乙"));
    editor->BtnSave->click();
    EXPECT_TRUE(of(QStringLiteral("R0011"), QStringLiteral("photo")).isNull());
    EXPECT_TRUE(of(QStringLiteral("R0011"), QStringLiteral("pic_type")).isNull());
    // A bitmap, encoded; under a number that names another file.
    chosenPath = bmpFile;
    editor->SelectBtn->click();
    // A chosen bitmap is marked with a type text, whereas the chosen JPEG above leaves the label
    // empty.
    EXPECT_EQ(editor->Lblphototype->text(), QStringLiteral("select.bmp"));
    // If the number were used as a file name in the picture folder, pic/../background.jpg would be
    // the second file written above.
    fill(QStringLiteral("../background"), QStringLiteral("丙"));
    editor->BtnSave->click();
    // Decoded strictly as JPEG: a bitmap stored as it is would give an empty image and fail the
    // size check.
    const QImage stored = QImage::fromData(of(QStringLiteral("../background"), QStringLiteral("photo")).toByteArray(), "JPG");
    EXPECT_EQ(stored.size(), QSize(90, 60));
    // A bitmap, then a JPEG: the JPEG.
    editor->SelectBtn->click();
    // The last choice counts. Bytes equal to the JPEG file show that nothing of the bitmap chosen
    // just before is left.
    chosenPath = jpegFile;
    editor->SelectBtn->click();
    fill(QStringLiteral("R0012"), QStringLiteral("丁"));
    editor->BtnSave->click();
    EXPECT_EQ(of(QStringLiteral("R0012"), QStringLiteral("photo")).toByteArray(), fileBytes(jpegFile));
    EXPECT_EQ(files(), before);
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(QStringLiteral("pic/background.jpg"))), QByteArray("keep"));
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(QStringLiteral("background.jpg"))), QByteArray("keep too"));
}

TEST_F(ReaderEditorTest, ModifyKeepsOrClearsTheStoredPhoto)
{
    const QByteArray jpeg = fileBytes(jpegFile);
    exec(QStringLiteral("UPDATE reader SET pic_type = 'jpg', photo = :p WHERE dzbh = 'R0005'"), {{"p", jpeg}});
    open(0, rowOf(QStringLiteral("R0005")));
    EXPECT_EQ(editor->Image1->picture().size(), QSize(120, 160));
    editor->BtnSave->click();
    // Saving without touching the photo writes back the stored bytes, not a new encoding of the
    // displayed picture.
    EXPECT_EQ(of(QStringLiteral("R0005"), QStringLiteral("photo")).toByteArray(), jpeg);

    open(0, rowOf(QStringLiteral("R0005")));
    // An unreadable file: said, and the picture stays.
    const QString bad = QDir(folder()).filePath(QStringLiteral("bad.jpg"));
    writeFile(bad, "not a picture");
    chosenPath = bad;
    editor->SelectBtn->click();
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_FALSE(editor->Image1->isEmpty());
    // Clearing empties the picture at once, but the stored photo goes only with the save, which
    // sets both the photo and its type to NULL.
    editor->ClearBtn->click();
    EXPECT_TRUE(editor->Image1->isEmpty());
    editor->BtnSave->click();
    EXPECT_TRUE(of(QStringLiteral("R0005"), QStringLiteral("photo")).isNull());
    EXPECT_TRUE(of(QStringLiteral("R0005"), QStringLiteral("pic_type")).isNull());
}

TEST_F(ReaderEditorTest, TheLargePictureOpensTheViewerWithACopy)
{
    open(1);
    QImage viewed;
    onModal = [&](QDialog* d) {
        if (auto* v = qobject_cast<Tfrmviewphoto*>(d))
            viewed = v->Image1->picture();
        d->reject();
    };
    editor->BtnBigPic->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("暂时还没有选好照片文件！"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
    // Without a photo the viewer isn't opened at all; there is just the reminder.
    EXPECT_TRUE(viewed.isNull());
    chosenPath = bmpFile;
    editor->SelectBtn->click();
    // Double-clicking the picture is the second way to the viewer, besides the button.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(editor->Image1, &dbl);
    EXPECT_EQ(viewed, editor->Image1->picture());
}

// The capture window over a fake camera, handing over into the real editor.
TEST_F(ReaderEditorTest, ACaptureIsStoredFromMemoryAndItsFileGoesOnlyAfterTheSave)
{
    QStringList log;
    const QImage frame = zorvik_test::testPicture({640, 480});
    setCameraMaker([&] {
        auto c = std::make_unique<zorvik_test::FakeCamera>(&log);
        c->inputs = {{"cam0", QStringLiteral("USB 摄像头")}};
        c->pictures = {{"cam0", frame}};
        return c;
    });
    onModal = [](QDialog* d) {
        // Grabs and saves at once when the dialog is the capture window; other dialogs are just
        // closed.
        if (auto* w = qobject_cast<Tfrmreadermanage_add_pz*>(d)) {
            w->BtnPaiZhao->click();
            w->BtnSave->click();
        } else {
            d->reject();
        }
    };
    open(1);
    editor->BtnCamra->click();
    EXPECT_EQ(editor->Lblphototype->text(), QStringLiteral("pz.bmp"));
    EXPECT_EQ(editor->Image1->picture().size(), QSize(640, 480));
    ASSERT_TRUE(QFile::exists(pendingPhotoPath()));

    // R0005 already exists, so this save is refused. The pending file must remain, since the photo
    // hasn't been stored yet.
    fill(QStringLiteral("R0005"), QStringLiteral("甲"));
    editor->BtnSave->click();
    EXPECT_EQ(lastMessage().title, QStringLiteral("编号重复"));
    EXPECT_TRUE(QFile::exists(pendingPhotoPath()));

    // The file is not what is stored.
    writeFile(pendingPhotoPath(), "changed meanwhile");
    fill(QStringLiteral("R0020"), QStringLiteral("甲"));
    editor->BtnSave->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("读者资料添加成功！"));
    // The file no longer holds a picture, so a 640 x 480 photo can only have come from the
    // editor's memory.
    const QImage stored = QImage::fromData(of(QStringLiteral("R0020"), QStringLiteral("photo")).toByteArray(), "JPG");
    EXPECT_EQ(stored.size(), QSize(640, 480));
    EXPECT_EQ(of(QStringLiteral("R0020"), QStringLiteral("pic_type")).toString(), QStringLiteral("jpg"));
    EXPECT_FALSE(QFile::exists(pendingPhotoPath()));
}

TEST_F(ReaderEditorTest, TheReaderListOpensTheEditorInBothModes)
{
    exec(QStringLiteral("UPDATE zvset SET dzbh_auto = 0"));
    Tfrmreadermanage list;
    list.show();
    QApplication::processEvents();
    QStringList seen;
    onModal = [&](QDialog* d) {
        // Adding shows mode 1, an empty number and the id -1, joined as "1  -1" with two spaces.
        // Modifying shows mode 0 with the number and id of the chosen row.
        if (auto* e = qobject_cast<Tfrmreadermanage_add*>(d))
            seen << QStringLiteral("%1 %2 %3").arg(ReaderAddMode).arg(e->Edtdzbh->text()).arg(e->readerId());
        d->reject();
    };
    list.TBtnAddClick();
    // The double-click handler opens the current row, so one has to be chosen first.
    list.grid()->setCurrentRow(0);
    const QString number = list.grid()->value(0, QStringLiteral("dzbh")).toString();
    const qint64 id = list.grid()->value(0, QStringLiteral("id")).toLongLong();
    list.DBGridEh1DblClick();
    EXPECT_EQ(seen, (QStringList{"1  -1", QStringLiteral("0 %1 %2").arg(number).arg(id)}));
}

class ViewerTest : public zorvik_test::WindowFixture {};

TEST_F(ViewerTest, FitsThePictureKeepingItsProportionsAndClosesOnAClickOrEsc)
{
    struct Case {
        QSize picture;
        QSize shown;
    };
    // The viewer is 662 x 462. For 100 x 50 the width decides: 662 / 100 = 6.62, giving 662 x 331.
    // For 2000 x 4000 the height decides: 462 / 4000 = 0.1155, giving 231 x 462. So small pictures
    // are enlarged and large ones reduced.
    for (const Case& c : {Case{{100, 50}, {662, 331}}, Case{{2000, 4000}, {231, 462}}}) {
        Tfrmviewphoto v;
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        v.setPicture(picture);
        v.show();
        QApplication::processEvents();
        EXPECT_EQ(v.windowTitle(), QStringLiteral("查看图片大图"));
        EXPECT_EQ(v.size(), QSize(662, 462));
        const QImage drawn = v.Image1->grab().toImage();
        // Grows into the bounding box of the red pixels. It starts as a null rectangle, which a
        // union ignores, so the first hit sets it.
        QRect red;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qRed(drawn.pixel(x, y)) > 200 && qGreen(drawn.pixel(x, y)) < 60)
                    red |= QRect(x, y, 1, 1);
        // Two pixels of tolerance allow for rounding and blended edges. The centre must lie at
        // half of 662 x 462, which is (331, 231).
        EXPECT_NEAR(red.width(), c.shown.width(), 2);
        EXPECT_NEAR(red.height(), c.shown.height(), 2);
        EXPECT_NEAR(red.center().x(), 331, 2);
        EXPECT_NEAR(red.center().y(), 231, 2);
        v.resize(300, 300);
        QApplication::processEvents();
        // The picture box has to follow the window's size, or the picture would not be fitted
        // again after a resize.
        EXPECT_EQ(v.Image1->size(), QSize(300, 300));
    }
    Tfrmviewphoto clicked;
    clicked.show();
    // The release of the button closes the viewer; no press is sent before it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(clicked.Image1, &release);
    EXPECT_FALSE(clicked.isVisible());
    Tfrmviewphoto esc;
    esc.show();
    key(&esc, Qt::Key_Escape);
    EXPECT_FALSE(esc.isVisible());
}

} // namespace
