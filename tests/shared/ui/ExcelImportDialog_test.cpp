/*
 * Runs three import dialogs (book, reader and periodical) through one set of parameterized tests.
 * Each test installs a handler for the modal dialog and then calls the opener, so the clicks and
 * expectations run inside the handler while the opener is still waiting. Results gathered there,
 * and the rows in the import's table, are checked once the opener returns. The handler therefore
 * has to close the dialog as its last step. Workbooks come from the shipped template, from bytes
 * built in the test, or from an .xls fixture patched in memory.
 */
#include "shared/ui/ExcelImportDialog.h"

#include "catalogue/books/Tfrmbookmanage_in_excel.h"
#include "catalogue/periodicals/Tfrmqikanmanage_in_excel.h"
#include "readers/Tfrmreadermanage_in_excel.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/SpreadsheetReader.h"
#include "shared/ui/DesktopOpen.h"
#include "support/SheetWriter.h"
#include "support/XlsxParts.h"
#include "support/ui/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zorvik;

namespace {

struct Opener {
    const char* name;
    void (*open)(QWidget*, const std::function<void()>&);
    const ImportMember& (*member)();
};
// The test parameter is an index into this array, so its length has to match the range given to
// INSTANTIATE_TEST_SUITE_P at the end.
const Opener kOpeners[] = {
    {"book", &openBookImport, &bookImport},
    {"reader", &openReaderImport, &readerImport},
    {"periodical", &openPeriodicalImport, &periodicalImport},
};

class ImportDialogTest : public zorvik_test::WindowFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
        // Records the path instead of starting a desktop program; returning true reports the
        // opening as successful.
        setDesktopOpener([this](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        });
    }
    void TearDown() override
    {
        // The installed lambda captures this fixture, so it must be gone before the fixture is
        // destroyed.
        setDesktopOpener({});
        WindowFixture::TearDown();
    }
    const Opener& op() const { return kOpeners[GetParam()]; }
    QString templatePath() const
    {
        // Read from the source tree, so a test can build sheets without a template lying beside
        // the program.
        return zorvik_test::sourcePath(QStringLiteral("data/templates/") + op().member().templateFile);
    }
    // The template's example row repeated with the numbers E1 … En, one of them empty.
    QString sheetOf(int rows)
    {
        SpreadsheetReader r;
        EXPECT_TRUE(r.open(templatePath())) << r.error().toStdString();
        SheetRow example;
        EXPECT_TRUE(r.next(&example));
        QVector<QVariantList> out;
        QVariantList header;
        for (const QString& c : r.captions())
            header << c;
        out << header;
        // The template must carry this caption, because the result indexes the row directly below.
        const int numberColumn = r.column(op().member().numberCaption);
        for (int i = 1; i <= rows; ++i) {
            QVariantList row;
            for (int c = 0; c < header.size(); ++c)
                row << cellText(example.cell(c));
            // Only the second data row has a blank number, so 300 rows hold 299 usable ones: E1,
            // E3 and on to E300. A sheet of one row has no blank at all.
            row[numberColumn] = i == 2 ? QString() : QStringLiteral("E%1").arg(i);
            out << row;
        }
        const QString path = folder() + QStringLiteral("/import.xlsx");
        EXPECT_TRUE(zorvik_test::writeSheet(path, out));
        return path;
    }
    qint64 count() { return scalar(QStringLiteral("SELECT count(*) FROM ") + op().member().table).toLongLong(); }

    QStringList opened;
};

TEST_P(ImportDialogTest, ChooseCountImportAndShowTheList)
{
    int listShown = 0;
    QStringList midImport;
    QString shot;
    onModal = [&](QDialog* d) {
        auto* w = qobject_cast<ExcelImportDialog*>(d);
        // A failed ASSERT inside the handler returns from the lambda only; the test body carries
        // on after the opener.
        ASSERT_TRUE(w);
        // The round trip through Latin-1 turns other characters into question marks, so this also
        // fails for an object name that isn't plain Latin-1.
        EXPECT_EQ(w->objectName(), QString::fromLatin1(op().member().objectName.toLatin1()));
        EXPECT_EQ(w->windowTitle(), op().member().windowTitle);
        EXPECT_FALSE(w->Lblcount->isVisible());
        EXPECT_EQ(w->Lblhint->text(), QStringLiteral("导入进度："));

        w->Btnok->click();
        EXPECT_EQ(lastMessage().text, QStringLiteral("请选择要导入数据的外部EXCEL文件！"));
        EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));

        // Has to be set before the click, since the fixture answers the file dialog with
        // chosenPath.
        chosenPath = sheetOf(300);
        w->BitBtn1->click();
        EXPECT_EQ(dialogs.last().title, QStringLiteral("请选择相应的Excel文件"));
        // The filter offered first shows both kinds of workbook.
        EXPECT_EQ(dialogs.last().filter.section(QStringLiteral(";;"), 0, 0), QStringLiteral("Excel文件 (*.xls *.xlsx)"));
        EXPECT_EQ(dialogs.last().filter.section(QStringLiteral(";;"), 1),
                  QStringLiteral("Excel文件 (*.xls);;Excel文件 (*.xlsx)"));
        EXPECT_EQ(w->Edtexcelpath->text(), chosenPath);
        EXPECT_TRUE(w->Lblcount->isVisible());
        // The count covers all data rows, including the one with the blank number that the import
        // will drop.
        EXPECT_EQ(w->Lblcount->text(), QStringLiteral("300"));

        // Takes one snapshot, at the first row where the bar has reached 100. Filling midImport
        // before anything else makes later rows return at once.
        w->setRowHook([&] {
            if (!midImport.isEmpty() || w->ProgressBar1->value() < 100)
                return;
            midImport << w->Lblhint->text() << QString::number(w->Btnok->isEnabled())
                      << QString::number(w->Btnexit->isEnabled());
            shot = QDir::tempPath() + QStringLiteral("/import-%1.png").arg(QString::fromLatin1(op().name));
            w->grab().save(shot);
            w->reject(); // refused while busy
            EXPECT_TRUE(w->isVisible());
        });
        // Stays -1 if no message appears. Otherwise it holds the bar's percentage at the moment of
        // the latest message, which shows that the bar was full before success was announced and
        // not just afterwards. The qMax keeps a maximum of 0 from dividing by zero.
        int barAtSuccess = -1;
        onMessage = [&](const MessageRecord&) {
            barAtSuccess = w->ProgressBar1->value() * 100 / qMax(w->ProgressBar1->maximum(), 1);
        };
        w->Btnok->click();
        onMessage = {};
        w->setRowHook({});
        EXPECT_EQ(lastMessage().text, QStringLiteral("数据导入成功！本次共导入正确数据 299 条，摒弃 1条。"));
        EXPECT_EQ(barAtSuccess, 100);
        EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
        EXPECT_EQ(listShown, 1);
        EXPECT_TRUE(w->Edtexcelpath->text().isEmpty());
        EXPECT_FALSE(w->Lblcount->isVisible());
        EXPECT_EQ(w->Lblcount->text(), QStringLiteral("0"));
        EXPECT_EQ(w->ProgressBar1->value(), w->ProgressBar1->maximum());
        EXPECT_TRUE(w->Btnok->isEnabled());

        // The same sheet again: its numbers are now in the table.
        w->Edtexcelpath->setText(chosenPath);
        // The path was put back by hand because a successful import clears the field.
        w->Btnok->click();
        // Row 2 is counted as in the spreadsheet, with the header as row 1, so it is the first
        // data row, E1. It is not the blank one, which stands in row 3.
        EXPECT_EQ(lastMessage().text,
                  QStringLiteral("要导入的EXCEL数据中，第2行的%1在数据库中重复，请检查！").arg(op().member().numberCaption));
        EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
        EXPECT_EQ(lastMessage().icon, QMessageBox::Warning);
        EXPECT_EQ(w->Lblhint->text(), QStringLiteral("准备导入的数据不正确，请检查..."));
        // A refused import must not call the list callback again.
        EXPECT_EQ(listShown, 1);
        w->Btnexit->click();
    };
    op().open(nullptr, [&] { ++listShown; });
    // Three entries prove that the row hook really fired; without this check the indexing below
    // could run past the end.
    ASSERT_EQ(midImport.size(), 3);
    // The bar may reach 100 either while rows are being checked or while they are being written,
    // so both captions are accepted.
    EXPECT_TRUE(midImport[0] == QStringLiteral("正在检查要导入数据的完整性，请耐心等待...")
                || midImport[0] == QStringLiteral("导入进度："));
    EXPECT_EQ(midImport.mid(1), QStringList({"0", "0"}));
    // Still 299 after two runs: the refused second one added nothing.
    EXPECT_EQ(count(), 299);
}

TEST_P(ImportDialogTest, TemplateBesideTheProgramImportsAndOpens)
{
    onModal = [&](QDialog* d) {
        auto* w = qobject_cast<ExcelImportDialog*>(d);
        // No template lies beside the program yet, so the button has to report an error naming the
        // file and open nothing.
        w->BtnOpen->click();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
        EXPECT_TRUE(lastMessage().text.contains(op().member().templateFile));

        QFile::copy(templatePath(), programPath(op().member().templateFile));
        w->BtnOpen->click();
        EXPECT_EQ(opened, QStringList{programPath(op().member().templateFile)});

        // The template's example row passes every check.
        w->Edtexcelpath->setText(templatePath());
        w->Btnok->click();
        EXPECT_EQ(lastMessage().text, QStringLiteral("数据导入成功！本次共导入正确数据 1 条，摒弃 0条。"));
        w->reject();
    };
    // The callback is an empty std::function although the import succeeds, so the dialog has to
    // test it before calling; calling an empty one throws.
    op().open(nullptr, {});
    EXPECT_EQ(count(), 1);
}

// The .xls fixture with the records of its workbook stream changed: `change`
// sees each record by its type and where it starts, up to the stream's end.
QByteArray changedXls(const std::function<void(QByteArray&, int type, qsizetype at)>& change)
{
    QFile f(zorvik_test::sourcePath(QStringLiteral("tests/fixtures/import/rows.xls")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray d = f.readAll();
    // The explicit length is needed because the bytes contain zeros, where a plain C string would
    // end.
    const QByteArray bof("\x09\x08\x10\x00\x00\x06\x05\x00", 8);
    // Each record has a four-byte header, type then body length, both low byte first; a 16-byte
    // body moves the walk on by 20. If the marker isn't found, the index is -1 and the bytes come
    // back unchanged.
    for (qsizetype at = d.indexOf(bof); at >= 0 && at + 4 <= d.size();) {
        const int type = quint8(d[at]) | quint8(d[at + 1]) << 8;
        if (type == 0x000A) // EOF
            break;
        // Runs before the length is read, so a change that rewrites the header also decides the
        // next step. Changes must keep the total size, or everything behind them in the file would
        // shift.
        change(d, type, at);
        at += 4 + (quint8(d[at + 2]) | quint8(d[at + 3]) << 8);
    }
    return d;
}

QByteArray xlsxOf(const QVector<zorvik_test::XlsxPart>& parts)
{
    // The directory is deleted on return, so the contents are handed back as bytes. The QFile is
    // declared later and so is destroyed, and closed, first.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.xlsx"));
    EXPECT_TRUE(zorvik_test::writeXlsx(path, parts));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Every file that cannot be read is refused in one wording, its name and a
// reason, when it is chosen and again when it is imported.
TEST_P(ImportDialogTest, UnreadableFilesRefusedInOneWording)
{
    const QByteArray sheet = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                             "<sheetData/></worksheet>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray damaged = "文件已损坏或不是有效的Excel工作簿。";
    const struct {
        const char* name;
        QByteArray bytes; // null: no such file
        QByteArray reason;
    } cases[] = {
        {"不存在.xlsx", QByteArray(), "找不到该文件。"},
        {"空文件.xls", QByteArray(""), "文件内容为空。"},
        {"空压缩包.xlsx", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), damaged},
        {"文本.xlsx", "图书编号,图书名称\n1,a\n", damaged},
        {"截断.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\1'), damaged},
        {"截断.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'), damaged},
        {"关系.xlsx",
         xlsxOf(zorvik_test::replacePart(
             zorvik_test::workbookParts(sheet),
             {QStringLiteral("xl/_rels/workbook.xml.rels"),
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"workbook.xml\"/></Relationships>"})),
         damaged},
        {"无工作表.xlsx",
         xlsxOf(zorvik_test::replacePart(
             zorvik_test::workbookParts(sheet),
             {QStringLiteral("xl/workbook.xml"),
              R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)"})),
         "其中没有可读取的工作表。"},
        // The sheet list's records under a type no reader knows.
        {"无工作表.xls", changedXls([](QByteArray& d, int type, qsizetype at) {
             // Only the two type bytes change; the length stays, so the walk still lands on the
             // next record.
             if (type == 0x0085) // BOUNDSHEET
                 d.replace(at, 2, "\x86\x08", 2);
         }),
         "其中没有可读取的工作表。"},
        // XOR obfuscation declared in place of the interface records.
        {"密码.xls", changedXls([](QByteArray& d, int type, qsizetype at) {
             // The 16 new bytes form two records, 4+6 and 4+2 bytes, so they fill the replaced
             // space exactly and the walk goes on at the old boundary.
             if (type == 0x00E1) // INTERFACEHDR, MMS, INTERFACEEND: 16 bytes
                 d.replace(at, 16, QByteArray("\x2F\x00\x06\x00\x00\x00\x34\x12\x78\x56\x86\x08\x02\x00\x00\x00", 16));
         }),
         "文件设有密码，不能读取。"},
    };
    onModal = [&](QDialog* d) {
        auto* w = qobject_cast<ExcelImportDialog*>(d);
        ASSERT_TRUE(w);
        for (const auto& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            chosenPath = folder() + u'/' + name;
            // Tests for null, not for empty: QByteArray("") is empty but not null, so that case
            // does write a file of zero length.
            if (!c.bytes.isNull()) {
                QFile f(chosenPath);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
                f.write(c.bytes);
            }
            const QString refusal = QStringLiteral("无法读取该Excel文件“%1”：%2").arg(name, QString::fromUtf8(c.reason));
            messages.clear();
            w->BitBtn1->click();
            EXPECT_FALSE(w->Lblcount->isVisible()) << c.name;
            // The import must try the same file again, so a refused choice has to leave the path
            // in place; otherwise the prompt to choose a file would appear instead.
            w->Btnok->click();
            for (const MessageRecord& m : messages)
                EXPECT_EQ(m.icon, QMessageBox::Critical) << c.name;
            // Comparing the joined text also fixes the number of messages: one for the choice and
            // one for the import, word for word the same.
            EXPECT_EQ(takeMessages().join(u'\n').toStdString(), (refusal + u'\n' + refusal).toStdString());
        }
        w->reject();
    };
    op().open(nullptr, {});
    EXPECT_EQ(count(), 0);
}

// Range excludes its upper bound, giving 0, 1 and 2. A further entry in kOpeners runs only if this
// bound is raised, and its name must be unique and made of letters, digits or underscores to serve
// as a test name.
INSTANTIATE_TEST_SUITE_P(Three, ImportDialogTest, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return kOpeners[i.param].name; });

} // namespace
