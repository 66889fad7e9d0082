/*
 * Drives the system parameters window page by page and checks which settings columns a save
 * changes, what message appears and what the main window is told. `before` is a snapshot of the
 * settings row and `changed()` lists the columns that now differ from it, so a test that alters
 * the row itself, or saves a second page, takes the snapshot again first. Callbacks that store
 * into the fixture's fields stand in for the main window, a fake for the card reader, and hooks
 * for messages and the file dialog. These are installed globally and must be removed in TearDown.
 */
#include "shared/TDM.h"
#include "app/SystemParameters.h"
#include "app/Tfrmsetxtcs.h"
#include "app/ui/MainWindowLink.h"
#include "shared/Environment.h"
#include "shared/FakeIcReader.h"
#include "shared/db/TableWriter.h"
#include "shared/state.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"
#include "support/Fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

using namespace zorvik;

namespace {

class SettingsWindow : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            return QMessageBox::Ok;
        });
        // The reader is a member of the fixture and only its address is handed over, so TearDown
        // must withdraw it before the fixture is destroyed.
        setIcReader(&reader);
        MainWindowLink::setCaption = [this](const QString& c) { caption = c; };
        MainWindowLink::setLibraryName = [this](const QString& n) { libraryName = n; };
        MainWindowLink::setBackground = [this](const QImage& i) { background = i; };
        before = dm().FDTable1.readSettings();
    }
    void TearDown() override
    {
        setMessageHook({});
        setIcReader(nullptr);
        MainWindowLink::setCaption = {};
        MainWindowLink::setLibraryName = {};
        MainWindowLink::setBackground = {};
        // Set only by the background test, whose hook refers to a local variable; clearing it here
        // keeps it from outliving that test.
        setFileDialogHook({});
        Fixture::TearDown();
    }
    // The columns that changed since SetUp.
    QStringList changed()
    {
        const QVariantMap now = dm().FDTable1.readSettings();
        // Only differing values count: a column written again with the value it already held is
        // not listed.
        QStringList out;
        for (auto it = now.begin(); it != now.end(); ++it)
            if (it.value() != before.value(it.key()))
                out << it.key();
        // Expected lists must follow this order, which goes by character code: IC_Btl comes before
        // Is_IC_Read because C sorts before s.
        out.sort();
        return out;
    }
    QString last() const { return messages.isEmpty() ? QString() : messages.last().text; }

    FakeIcReader reader;
    QList<MessageRecord> messages;
    QVariantMap before;
    QString caption;
    // Starts with a visible text so that an empty name sent by a save can be told from no call at
    // all.
    QString libraryName = QStringLiteral("unchanged");
    QImage background;
};

TEST_F(SettingsWindow, EachPageSavesOnlyItsColumns)
{
    Tfrmsetxtcs w;
    w.show();
    // The title is saved without its blanks, while the library name may be empty; only the title
    // is compulsory.
    w.Edtsoftname->setText(QStringLiteral(" 新标题 "));
    w.Edttsg_name->setText(QString());
    w.Btn_Tab1_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("图书馆名称更改成功！"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提醒"));
    EXPECT_EQ(caption, QStringLiteral("新标题"));
    EXPECT_EQ(libraryName, QString()); // the status bar follows at once
    EXPECT_EQ(changed(), (QStringList{QStringLiteral("title"), QStringLiteral("tsgmc")}));

    // Without a new snapshot the columns of the first page would be reported again for the second.
    before = dm().FDTable1.readSettings();
    w.Edtbookfakuan->setText(QStringLiteral("0.5"));
    w.Edtqikanfakuan->setText(QStringLiteral("0"));
    w.Cmbsearch_fs->setCurrentIndex(1);
    w.chk1->setChecked(true);
    w.Btn_Tab2_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("其它参数设置成功！"));
    // Checks for a subset, not an exact list, because a field may be set here to the value it
    // already had and then does not count as changed.
    for (const QString& c : changed())
        EXPECT_TRUE(QStringList({QStringLiteral("book_cqfk"), QStringLiteral("qikan_cqfk"), QStringLiteral("searchdefault"),
                                 QStringLiteral("back_hint")})
                        .contains(c))
            << c.toStdString();
    EXPECT_EQ(dm().FDTable1.readSettings().value(QStringLiteral("book_cqfk")).toDouble(), 0.5);

    before = dm().FDTable1.readSettings();
    w.bookid_len_Edt->setText(QStringLiteral("0"));
    w.Edtbookid_first->setText(QStringLiteral("图书馆藏书编号前缀")); // 9 characters
    // Toggling, instead of setting a fixed state, makes sure that this column changes whatever was
    // stored.
    w.Chk_auto_bookid->setChecked(!w.Chk_auto_bookid->isChecked());
    w.Btn_Tab3_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("编号规则参数设置成功！"));
    EXPECT_EQ(changed(), (QStringList{QStringLiteral("bookid_auto"), QStringLiteral("bookid_first"), QStringLiteral("bookid_len")}));
}

TEST_F(SettingsWindow, RefusalsChangeNothing)
{
    // `fill` spoils a freshly loaded window, `save` is the page's save handler, and `focus` is the
    // objectName of the field the refusal must lead to.
    struct Case {
        std::function<void(Tfrmsetxtcs&)> fill;
        void (Tfrmsetxtcs::*save)();
        const char* message;
        const char* focus;
    };
    // The other fields keep what the window loaded, so the refusal comes from the spoilt one. In
    // the 1.2.3 case the book rate is a valid 2, which shows that the focus goes to the field at
    // fault. The long prefix has 11 characters, one over the limit.
    const Case cases[] = {
        {[](Tfrmsetxtcs& w) { w.Edtsoftname->setText(QStringLiteral("  ")); }, &Tfrmsetxtcs::Btn_Tab1_SaveClick,
         "请填写软件名称！", "Edtsoftname"},
        {[](Tfrmsetxtcs& w) { w.Edtbookfakuan->clear(); }, &Tfrmsetxtcs::Btn_Tab2_SaveClick, "请输入图书借阅超期罚款金额！",
         "Edtbookfakuan"},
        {[](Tfrmsetxtcs& w) { w.Edtqikanfakuan->clear(); }, &Tfrmsetxtcs::Btn_Tab2_SaveClick, "请输入期刊借阅超期罚款金额！",
         "Edtqikanfakuan"},
        {[](Tfrmsetxtcs& w) { w.Edtbookfakuan->setText(QStringLiteral("2")); w.Edtqikanfakuan->setText(QStringLiteral("1.2.3")); },
         &Tfrmsetxtcs::Btn_Tab2_SaveClick, "输入的不是货币型数据！请检查。", "Edtqikanfakuan"},
        {[](Tfrmsetxtcs& w) { w.bookid_len_Edt->clear(); }, &Tfrmsetxtcs::Btn_Tab3_SaveClick, "请输入图书编号位数！", "bookid_len_Edt"},
        {[](Tfrmsetxtcs& w) { w.bookid_len_Edt->setText(QStringLiteral("11")); }, &Tfrmsetxtcs::Btn_Tab3_SaveClick,
         "图书编号位数最多只能到10位！", "bookid_len_Edt"},
        {[](Tfrmsetxtcs& w) { w.Edtbookid_first->setText(QStringLiteral("一二三四五六七八九十一")); }, &Tfrmsetxtcs::Btn_Tab3_SaveClick,
         "图书编号前缀字符最多只能10个字符！", "Edtbookid_first"},
        {[](Tfrmsetxtcs& w) { w.qikanid_len_Edt->setText(QStringLiteral("11")); }, &Tfrmsetxtcs::Btn_Tab3_SaveClick,
         "期刊编号位数最多只能到10位！", "qikanid_len_Edt"},
        {[](Tfrmsetxtcs& w) { w.Edtreaderid_first->setText(QStringLiteral("R'")); }, &Tfrmsetxtcs::Btn_Tab3_SaveClick,
         "读者编号前缀中不能有引号！", "Edtreaderid_first"},
        {[](Tfrmsetxtcs& w) { w.readerid_len_Edt->clear(); }, &Tfrmsetxtcs::Btn_Tab3_SaveClick, "请输入读者编号位数！",
         "readerid_len_Edt"},
    };
    for (const Case& c : cases) {
        messages.clear();
        Tfrmsetxtcs w;
        w.show();
        w.activateWindow();
        c.fill(w);
        (w.*c.save)();
        ASSERT_FALSE(messages.isEmpty()) << c.message;
        EXPECT_EQ(last(), QString::fromUtf8(c.message));
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), QString::fromUtf8(c.focus)) << c.message;
        // The snapshot dates from SetUp and is not renewed in the loop, so this also covers the
        // cases already run.
        EXPECT_TRUE(changed().isEmpty()) << c.message;
    }
}

// The fine rates are amounts: two decimals, as the database holds them.
TEST_F(SettingsWindow, FineRatesShowTwoDecimals)
{
    const struct {
        double stored;
        const char* shown;
    } cases[] = {{0.1, "0.10"}, {0.5, "0.50"}, {2, "2.00"}, {0.05, "0.05"}, {0, "0.00"}, {12.34, "12.34"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The row is written before the window is made, because the window takes its texts from
        // the settings when it opens. A stored 0.1 must appear as 0.10 and a 2 as 2.00.
        TableWriter(dm().FDCon1).updateSettings({{QStringLiteral("book_cqfk"), c.stored}, {QStringLiteral("qikan_cqfk"), c.stored}});
        Tfrmsetxtcs w;
        w.show();
        EXPECT_EQ(w.Edtbookfakuan->text(), QLatin1String(c.shown));
        EXPECT_EQ(w.Edtqikanfakuan->text(), QLatin1String(c.shown));
    }
}

TEST_F(SettingsWindow, TenCharacterPrefixAccepted)
{
    Tfrmsetxtcs w;
    w.show();
    // The upper limits themselves are valid: ten characters for the prefix and ten for the number
    // of digits.
    w.Edtbookid_first->setText(QStringLiteral("一二三四五六七八九十"));
    w.bookid_len_Edt->setText(QStringLiteral("10"));
    w.Btn_Tab3_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("编号规则参数设置成功！"));
    // An empty result means that the length is accepted. The refusal for 11 is worded differently
    // from the one the save button gives.
    EXPECT_TRUE(lengthLeaveMessage(0, QStringLiteral("10")).isEmpty());
    EXPECT_EQ(lengthLeaveMessage(0, QStringLiteral("11")), QStringLiteral("图书自动编号位数最多只能到10位！"));
}

TEST_F(SettingsWindow, IcSaveOnlyAfterSuccessfulTest)
{
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    // Taken after the UPDATE, so the prepared reader settings do not count as changes made by the
    // window.
    before = dm().FDTable1.readSettings();
    {
        Tfrmsetxtcs w;
        w.show();
        EXPECT_TRUE(w.BtnTest->isEnabled());
        EXPECT_FALSE(w.Btn_IC_Save->isEnabled());
        reader.attached = false;
        w.BtnTestClick();
        EXPECT_EQ(last(), QStringLiteral("IC卡读卡器初始化错误，请检查读卡器\r\r是否连接或所选串口被占用？"));
        EXPECT_FALSE(w.Btn_IC_Save->isEnabled());
        reader.attached = true;
        // The speed is changed before the successful test, so the value tested is the one saved
        // afterwards.
        w.Cmbbtl->setEditText(QStringLiteral("19200"));
        w.BtnTestClick();
        EXPECT_EQ(last(), QStringLiteral("IC卡读卡器测试连接成功！请保存设置。"));
        EXPECT_TRUE(w.Btn_IC_Save->isEnabled());
        // A successful test leaves the reader open; closing the window has to release it, which
        // the count of 0 below confirms.
        EXPECT_EQ(reader.openCount(), 1);
        w.Chk_IC_Read->setChecked(false);
        w.Btn_IC_SaveClick();
        EXPECT_EQ(last(), QStringLiteral("IC卡设置参数保存成功！"));
        w.close();
        EXPECT_EQ(reader.openCount(), 0); // the close step
    }
    // The speed went from 9600 to 19200 and the reader from on to off. IC_Ckh was left alone and
    // so is missing from the list.
    EXPECT_EQ(changed(), (QStringList{QStringLiteral("IC_Btl"), QStringLiteral("Is_IC_Read")}));
}

TEST_F(SettingsWindow, IcSpeedEditedAfterTheTestIsCheckedOnSave)
{
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    before = dm().FDTable1.readSettings();
    Tfrmsetxtcs w;
    w.show();
    w.BtnTestClick();
    ASSERT_TRUE(w.Btn_IC_Save->isEnabled());
    // These are two letters O, not zeros. The edit follows a successful test and the save is still
    // attempted, so the save has to check the number itself.
    w.Cmbbtl->setEditText(QStringLiteral("96OO"));
    w.Btn_IC_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("“96OO”不是有效的整数。"));
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(changed().isEmpty());
}

TEST_F(SettingsWindow, BackgroundReplacedAndShown)
{
    QImage pic(64, 48, QImage::Format_RGB32);
    pic.fill(Qt::darkCyan);
    // The picture lies outside the pic folder, so the copy expected there at the end can only come
    // from the save.
    const QString other = QDir(folder()).filePath(QStringLiteral("chosen.jpg"));
    ASSERT_TRUE(pic.save(other));
    Tfrmsetxtcs w;
    w.show();
    EXPECT_TRUE(w.preview().isNull()); // no background.jpg in the folder
    w.Image1DblClick();
    EXPECT_EQ(last(), QStringLiteral("没有预览的图片，无法查看大图！"));
    w.Btn_Tab4_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("您还没有选好背景图片，请点击“选择图片”按钮进行选择！"));
    w.RestorePicBtnClick();
    EXPECT_EQ(last(), QStringLiteral("未找到软件所在文件夹里的“background.jpg”默认图片文件，请另选择背景图片！"));
    // Answers the file dialog with this path without showing it. It is installed only now, after
    // the refusals that need a window with no picture chosen.
    setFileDialogHook([&](const FileDialogRequest&) { return other; });
    w.PicSearchBtnClick();
    EXPECT_EQ(w.PicEdt->text(), QStringLiteral("chosen.jpg"));
    w.Btn_Tab4_SaveClick();
    EXPECT_EQ(last(), QStringLiteral("背景图片设置成功！"));
    EXPECT_EQ(changed(), QStringList{QStringLiteral("picpath")});
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("pic/chosen.jpg"))));
    // Only the size is compared, since JPEG compression does not keep exact pixel values.
    EXPECT_EQ(background.size(), pic.size());
}

} // namespace
