/*
 * Drives the report preview window through its named actions and checks the results a user would
 * meet: the page shown, the page box, the progress steps and the files left in a folder. The tests
 * lay out a report from generated rows, long enough for several pages, and then trigger the
 * window's actions. The export and print test answers the file dialog, the modal loop, the
 * messages and the progress through hooks, so nothing waits for a person. The hooks stay set until
 * they are cleared, so that test clears them on leaving.
 */
#include "shared/report/GridReport.h"
#include "shared/report/ReportDataset.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"
#include "shared/ui/WorkProgress.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// Template and dataset share the key cbs, which ties the generated names (出版社0, 出版社1 and so on) to
// the one column. The row count alone decides how many pages come out.
PreparedReport publishers(int rows)
{
    const ReportTemplate t = gridReportTemplate(QStringLiteral("出版社资料信息"),
                                                {{QStringLiteral("cbs"), QStringLiteral("出版社名称"), 200}});
    ReportDataset data;
    data.columns = {QStringLiteral("cbs")};
    for (int i = 0; i < rows; ++i)
        data.rows.append(QVariantList{QStringLiteral("出版社%1").arg(i)});
    return prepareReport(t, data);
}

} // namespace

// The preview pages through a long report: the navigator moves the view and
// the page box follows it, never past the first or the last page.
TEST(ReportPreview, NavigatesThePagesOfALongReport)
{
    const PreparedReport report = publishers(400);
    const int last = report.pageCount() - 1;
    // At least five pages, so that 0, 1, 2, last - 1 and last are all different and a wrong move
    // cannot land on the expected page by chance.
    ASSERT_GT(last, 3);
    ReportPreview preview(report);
    preview.show();
    QApplication::processEvents();
    auto* box = preview.findChild<QSpinBox*>();
    ASSERT_NE(box, nullptr);
    // An ASSERT in the lambda leaves only the lambda: a missing action is reported and not
    // triggered, and the loop goes on to its page checks.
    auto trigger = [&](const char* name) {
        QAction* a = preview.findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    struct Step {
        const char* action;
        int page;
    };
    // The steps build on each other, each starting from the page where the one before ended.
    // Moving back from page 0 or on from the last page stays put, and zooming keeps the page.
    for (const Step& s : {Step{"PreviousPage", 0}, Step{"NextPage", 1}, Step{"NextPage", 2}, Step{"LastPage", last},
                          Step{"NextPage", last}, Step{"PreviousPage", last - 1}, Step{"FirstPage", 0},
                          Step{"ZoomIn", 0}, Step{"LastPage", last}, Step{"ZoomOut", last}, Step{"ZoomOut", last},
                          Step{"PreviousPage", last - 1}}) {
        trigger(s.action);
        EXPECT_EQ(preview.currentPage(), s.page) << s.action;
        EXPECT_EQ(box->value(), s.page + 1) << s.action;
    }
    box->setValue(3);
    // setValue does not emit editingFinished, so the end of typing is signalled by hand. The box
    // counts from 1 and the preview from 0: 3 in the box is page 2.
    emit box->editingFinished();
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_NE(preview.findChild<QAction*>(QStringLiteral("ExportPdf")), nullptr);
}

// The PDF export and a print to a file run with their progress shown after
// the chosen dialog has gone, and 取消 leaves no file behind, not even a
// partial one; finished, the folder holds just the file.
TEST(ReportPreview, PdfExportAndPrintShowProgressAndACancelLeavesNoFile)
{
    const PreparedReport report = publishers(150);
    const int pages = report.pageCount();
    // A cancel at page 2 must come before the last page to stop work that is still going on.
    ASSERT_GE(pages, 3);
    // A failed ASSERT returns from the test early. The destructor clears the hooks then too, or
    // later tests would call lambdas whose captured locals are gone.
    struct Unhook {
        ~Unhook()
        {
            setProgressHook({});
            setFileDialogHook({});
            setModalHook({});
            setMessageHook({});
        }
    } unhook;
    ReportPreview preview(report);
    preview.show();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("出版社.pdf"));
    QList<FileDialogRequest> asked;
    setFileDialogHook([&](const FileDialogRequest& r) {
        asked << r;
        return target;
    });
    setModalHook([&](QDialog* d) {
        ASSERT_NE(qobject_cast<QPrintDialog*>(d), nullptr);
        // The output name must be set before the dialog is accepted, so that the print goes to the
        // file and not to a device.
        preview.printer()->setOutputFileName(target);
        d->done(QDialog::Accepted);
    });
    QStringList messages;
    setMessageHook([&](const MessageRecord& m) {
        messages << m.text;
        return QMessageBox::Ok;
    });

    struct Case {
        const char* action;
        const char* title;
        const char* label;
        int cancelAt; // 0: not cancelled
    };
    for (const Case& c : {Case{"ExportPdf", "导出PDF", "正在生成PDF文件…", 2}, Case{"ExportPdf", "导出PDF", "正在生成PDF文件…", 0},
                          Case{"Print", "打印", "正在打印…", 1}, Case{"Print", "打印", "正在打印…", 0}}) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.cancelAt);
        // The finished export leaves its file behind. Without the removal, the cancelled print
        // after it would find that file and fail its check for an empty folder.
        QFile::remove(target);
        QList<ProgressRecord> seen;
        bool dialogGone = true;
        // Returning false cancels: with cancelAt 2, the report for page 1 gets true and the one
        // for page 2 gets false. With 0, no page counted from 1 matches. Only the first report
        // looks for a visible print dialog.
        setProgressHook([&](const ProgressRecord& p) {
            if (seen.isEmpty())
                for (QWidget* w : QApplication::topLevelWidgets())
                    dialogGone = dialogGone && !(qobject_cast<QPrintDialog*>(w) && w->isVisible());
            seen << p;
            return p.done != c.cancelAt;
        });
        preview.findChild<QAction*>(QLatin1String(c.action))->trigger();
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(dialogGone);
        EXPECT_EQ(seen.first().title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.first().label, QString::fromUtf8(c.label));
        EXPECT_EQ(seen.first().total, pages);
        EXPECT_EQ(seen.last().done, c.cancelAt ? c.cancelAt : pages);
        // Hidden files are listed too, so a partial file under a dotted name would also be
        // noticed.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                  c.cancelAt ? QStringList{} : QStringList{QStringLiteral("出版社.pdf")});
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
    }
    // Only the two exports ask for a file name; the prints take theirs from the modal hook.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(asked[0].title, QStringLiteral("导出PDF"));
    EXPECT_EQ(asked[0].directory, report.name + QStringLiteral(".pdf"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("PDF文件 (*.pdf)"));
    EXPECT_EQ(preview.printer()->outputFileName(), target);
}
