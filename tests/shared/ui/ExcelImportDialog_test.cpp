#include "shared/ui/ExcelImportDialog.h"

#include "catalogue/books/Tfrmbookmanage_in_excel.h"
#include "catalogue/periodicals/Tfrmqikanmanage_in_excel.h"
#include "readers/Tfrmreadermanage_in_excel.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/SpreadsheetReader.h"
#include "shared/ui/DesktopOpen.h"
#include "support/SheetWriter.h"
#include "support/ui/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace zorvik;

namespace {

struct Opener {
    const char* name;
    void (*open)(QWidget*, const std::function<void()>&);
    const ImportMember& (*member)();
};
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
        setDesktopOpener([this](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        });
    }
    void TearDown() override
    {
        setDesktopOpener({});
        WindowFixture::TearDown();
    }
    const Opener& op() const { return kOpeners[GetParam()]; }
    QString templatePath() const
    {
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
        const int numberColumn = r.column(op().member().numberCaption);
        for (int i = 1; i <= rows; ++i) {
            QVariantList row;
            for (int c = 0; c < header.size(); ++c)
                row << cellText(example.cell(c));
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
        ASSERT_TRUE(w);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(op().member().objectName.toLatin1()));
        EXPECT_EQ(w->windowTitle(), op().member().windowTitle);
        EXPECT_FALSE(w->Lblcount->isVisible());
        EXPECT_EQ(w->Lblhint->text(), QStringLiteral("导入进度："));

        w->Btnok->click();
        EXPECT_EQ(lastMessage().text, QStringLiteral("请选择要导入数据的外部EXCEL文件！"));
        EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));

        chosenPath = sheetOf(300);
        w->BitBtn1->click();
        EXPECT_EQ(dialogs.last().title, QStringLiteral("请选择相应的Excel文件"));
        // The filter offered first shows both kinds of workbook.
        EXPECT_EQ(dialogs.last().filter.section(QStringLiteral(";;"), 0, 0), QStringLiteral("Excel文件 (*.xls *.xlsx)"));
        EXPECT_EQ(dialogs.last().filter.section(QStringLiteral(";;"), 1),
                  QStringLiteral("Excel文件 (*.xls);;Excel文件 (*.xlsx)"));
        EXPECT_EQ(w->Edtexcelpath->text(), chosenPath);
        EXPECT_TRUE(w->Lblcount->isVisible());
        EXPECT_EQ(w->Lblcount->text(), QStringLiteral("300"));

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
        w->Btnok->click();
        EXPECT_EQ(lastMessage().text,
                  QStringLiteral("要导入的EXCEL数据中，第2行的%1在数据库中重复，请检查！").arg(op().member().numberCaption));
        EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
        EXPECT_EQ(lastMessage().icon, QMessageBox::Warning);
        EXPECT_EQ(w->Lblhint->text(), QStringLiteral("准备导入的数据不正确，请检查..."));
        EXPECT_EQ(listShown, 1);
        w->Btnexit->click();
    };
    op().open(nullptr, [&] { ++listShown; });
    ASSERT_EQ(midImport.size(), 3);
    EXPECT_TRUE(midImport[0] == QStringLiteral("正在检查要导入数据的完整性，请耐心等待...")
                || midImport[0] == QStringLiteral("导入进度："));
    EXPECT_EQ(midImport.mid(1), QStringList({"0", "0"}));
    EXPECT_EQ(count(), 299);
}

TEST_P(ImportDialogTest, TemplateBesideTheProgramImportsAndOpens)
{
    onModal = [&](QDialog* d) {
        auto* w = qobject_cast<ExcelImportDialog*>(d);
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
    op().open(nullptr, {});
    EXPECT_EQ(count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Three, ImportDialogTest, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return kOpeners[i.param].name; });

} // namespace
