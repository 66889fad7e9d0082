/*
 * Report templates from the source tree are filled with made-up data, and the resulting page
 * images and PDF files are checked. Every test gets its PreparedReport from shippedReport and
 * hands it to renderPageImage, writePdf or both. Images are judged by sampling grey levels where
 * ink must or must not be; positions are in millimetres, so they are multiplied by dpi / 25.4
 * before a pixel is read. PDFs are judged by their first bytes, by the text pdftotext extracts,
 * and by what the output folder holds after a finished, stopped or failed write.
 */
#include "shared/report/ReportEngine.h"
#include "shared/report/ReportRenderer.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// A template that fails to load is reported with the loader's message but does not end the test,
// because EXPECT_TRUE carries on and a ReportTemplate is still prepared.
PreparedReport shippedReport(const char* name, const ReportDataset& d, const ReportValues& v)
{
    ReportTemplate t;
    QString err;
    EXPECT_TRUE(ReportTemplate::load(zorvik_test::sourcePath(QStringLiteral("data/report/%1.fr3").arg(QLatin1String(name))),
                                     &t, &err))
        << err.toStdString();
    // The values go into the template's objects first, since prepareReport receives only the
    // template and the dataset.
    fillObjects(t, v);
    return prepareReport(t, d);
}

// A few real-looking books.
ReportDataset books(int count)
{
    // Titles and authors are paired by index and both need eight entries, because books() picks
    // them with i % 8. Publishers repeat every four rows.
    static const char* titles[] = {"红楼梦", "数据库系统概论（第五版）", "算法导论", "平凡的世界",
                                   "中国近代史纲要", "C++程序设计语言：特别版", "围城", "机器学习"};
    static const char* authors[] = {"曹雪芹", "王珊，萨师煊", "科尔曼 等著；殷建平 译", "路遥",
                                    "本书编写组", "斯特劳斯特卢普", "钱锺书", "周志华"};
    static const char* publishers[] = {"人民文学出版社", "高等教育出版社", "机械工业出版社", "北京十月文艺出版社"};
    ReportDataset d;
    // The names must stay in the same order as the values appended to each row below, 19 of each.
    // Tests also overwrite cells by position: 0 is tsbh and 1 is tsmc.
    d.columns = QString::fromLatin1("tsbh tsmc isbn yzz flh tslb cbs cbrq tsjg tskb tsyz tsys fujian cfsj jccs djrq djr nrty zt")
                    .split(u' ');
    for (int i = 0; i < count; ++i) {
        // Texts repeat after eight rows while the numbers go on: i = 8 has the first title again,
        // but the number TS000009.
        const int k = i % 8;
        // For i = 1 this gives TS000002 and the isbn 978-7-100037 (100000 + 37), both of which the
        // PDF text test looks for.
        d.rows << QVariantList{QStringLiteral("TS%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                               QString::fromUtf8(titles[k]),
                               QStringLiteral("978-7-%1").arg(100000 + i * 37),
                               QString::fromUtf8(authors[k]),
                               QStringLiteral("I24%1").arg(k),
                               QStringLiteral("文学"),
                               QString::fromUtf8(publishers[k % 4]),
                               QStringLiteral("2019-05"),
                               QVariant(25.5 + k * 10),
                               QStringLiteral("16开"),
                               QStringLiteral("中文"),
                               QStringLiteral("320"),
                               QString(),
                               QStringLiteral("A-0%1").arg(k + 1),
                               QVariant(qint64(k)),
                               QStringLiteral("2026-12-0%1").arg(k + 1),
                               QStringLiteral("系统管理员"),
                               QString(),
                               QString::fromUtf8(k == 3 ? "借出" : "在馆")};
    }
    return d;
}

// Counts the changes between light and dark along pixel row y, from x0 up to but not including x1.
// The scan starts as light, so a dark first pixel counts as a change, and a bar still open at x1
// adds only its leading edge. Light, dark, dark, light gives 2.
int darkRuns(const QImage& img, int y, int x0, int x1)
{
    int changes = 0;
    bool dark = false;
    for (int x = x0; x < x1; ++x) {
        const bool d = qGray(img.pixel(x, y)) < 128;
        if (d != dark)
            ++changes;
        dark = d;
    }
    return changes;
}

} // namespace

TEST(ReportRendering, BarcodeBarsReachThePaperAndThePdfIsWritten)
{
    ReportDataset d;
    d.columns = QStringList{QStringLiteral("tsbh")};
    for (int i = 1; i <= 12; ++i)
        d.rows << QVariantList{QStringLiteral("TS%1").arg(i, 6, 10, QLatin1Char('0'))};
    // BarCode1 is given the column's name, not a number; the numbers themselves are in the
    // dataset's rows.
    const PreparedReport r = shippedReport("book_barcode", d,
                                           {{QStringLiteral("BarCode1"), QStringLiteral("tsbh")},
                                            {QStringLiteral("Meo_tsgname"), QStringLiteral("岚舟市图书馆")}});
    const QImage img = renderPageImage(r, 0, 150);
    ASSERT_FALSE(img.isNull());
    // Dots per millimetre at 150 dpi, about 5.9. It must match the resolution passed to
    // renderPageImage, or the samples land beside the objects.
    const double dots = 150 / 25.4;
    for (const PreparedObject& bar : r.objects(0, ObjectKind::Barcode))
        EXPECT_GT(darkRuns(img, qRound((bar.rect.top() + 3) * dots), qRound(bar.rect.left() * dots),
                           qRound(bar.rect.right() * dots)),
                  30);

    QTemporaryDir out;
    QString err;
    const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(writePdf(r, pdf, &err)) << err.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST(ReportRendering, ListPagesCarryTextOnWhitePaper)
{
    const PreparedReport r = shippedReport("book", books(60), {{QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：60")}});
    ASSERT_GE(r.pageCount(), 2);
    for (int p = 0; p < r.pageCount(); ++p) {
        const QImage img = renderPageImage(r, p, 100);
        EXPECT_GT(img.width(), img.height()); // landscape
        // The title band holds dark text, the paper's margins stay white.
        const double dots = 100 / 25.4;
        // At 100 dpi the band from 12 to 45 mm covers pixel rows 47 to 176, over the full page
        // width.
        int inkInHeader = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = qRound(12 * dots); y < qRound(45 * dots); ++y)
                inkInHeader += qGray(img.pixel(x, y)) < 128;
        EXPECT_GT(inkInHeader, 100) << p;
        // Column 2 lies about half a millimetre from the left edge. Exactly 255 is required, so
        // even a faint grey edge pixel fails.
        for (int y = 0; y < img.height(); ++y)
            ASSERT_EQ(qGray(img.pixel(2, y)), 255) << p;
    }
}

// The PDF's text layer says what the page shows: read back through poppler.
TEST(ReportRendering, PdfTextReadsBackAsPrinted)
{
    // findExecutable searches the PATH and returns an empty string when the tool is absent, so a
    // missing tool fails the test instead of skipping it.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils is not installed (scripts/deps)";
    ReportDataset d = books(8);
    // Numbers after letters, and ideographs that have radical look-alikes.
    d.rows[0][0] = QStringLiteral("CD00001");
    // The sun character 日 is U+65E5, while the Kangxi radical U+2F47 looks the same on the page.
    // Only the extracted text can tell them apart.
    d.rows[0][1] = QStringLiteral("日月山水一二三人大小");
    const PreparedReport r = shippedReport("book", d, {{QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：8")}});
    QTemporaryDir out;
    QString err;
    const QString pdf = out.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(writePdf(r, pdf, &err)) << err.toStdString();
    QProcess p;
    // The final "-" makes pdftotext write to standard output, which is read once the process has
    // ended.
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The first two strings come from the overwritten row 0. TS000002, the isbn and the database
    // title come from the untouched row 1, and the total from Meo_hj.
    for (const char* want : {"CD00001", "日月山水一二三人大小", "TS000002", "978-7-100037", "共打印记录数：8", "数据库系统概论（第五版）"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
    // No radical or stroke stands in for an ideograph.
    for (QChar c : text)
        ASSERT_FALSE((c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) || (c.unicode() >= 0x31C0 && c.unicode() <= 0x31EF))
            << QString(c).toStdString() << "\n" << text.toStdString();
}

// A PDF is written beside its file and takes its place only when complete:
// stopped or failed, the folder stays as it was.
TEST(ReportRendering, AStoppedOrFailedPdfLeavesTheFolderAsItWas)
{
    const PreparedReport r = shippedReport("book", books(120), {{QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：120")}});
    // With three pages or more, stopping after page 2 really interrupts the work before the last
    // page.
    ASSERT_GE(r.pageCount(), 3);
    struct Case {
        bool earlier;  // a file of that name is there before
        int stopAfter; // pages; 0: never stopped
    };
    for (const Case& c : {Case{false, 1}, Case{true, 2}, Case{true, 0}, Case{false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.earlier << " " << c.stopAfter);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        if (c.earlier) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        QList<int> done;
        int total = 0;
        // Preset so that the later check for an empty string shows writePdf clears it, also when
        // it is stopped.
        QString err = QStringLiteral("not cleared");
        // Pages are reported counting from 1, and returning false stops the writing. A stopAfter
        // of 0 matches no page, so that case runs to the end.
        const bool written = writePdf(r, pdf, &err, [&](int page, int pages) {
            done << page;
            total = pages;
            return page != c.stopAfter;
        });
        EXPECT_EQ(written, c.stopAfter == 0);
        // A stop requested by the callback returns false with an empty message, which tells it
        // apart from a failure such as the missing folder below.
        EXPECT_EQ(err, QString());
        EXPECT_EQ(total, r.pageCount());
        ASSERT_FALSE(done.isEmpty());
        EXPECT_EQ(done.first(), 1);
        EXPECT_EQ(done.last(), c.stopAfter ? c.stopAfter : r.pageCount());
        // Hidden files are listed too, so a leftover partial file with a dot name would show. The
        // condition groups as (c.earlier || written), so only the case {false, 1} expects an empty
        // folder.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                  c.earlier || written ? QStringList{QStringLiteral("list.pdf")} : QStringList{});
        // With no earlier file and a stopped write there is nothing to open. Otherwise seven bytes
        // are compared, the length of both "earlier" and "%PDF-1.".
        QFile f(pdf);
        if (f.open(QIODevice::ReadOnly))
            EXPECT_EQ(f.read(7), written ? QByteArray("%PDF-1.") : QByteArray("earlier"));
    }
    QTemporaryDir out;
    // The folder "gone" does not exist. The write must fail with a message naming the path, and
    // the last check lists directories too, so it would also notice the folder being created.
    const QString nowhere = out.filePath(QStringLiteral("gone/list.pdf"));
    QString err;
    EXPECT_FALSE(writePdf(r, nowhere, &err));
    EXPECT_EQ(err, QStringLiteral("无法写入文件“%1”。").arg(nowhere));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A long title on a spine label stays inside its own label.
TEST(ReportRendering, LongTitlesStayInsideTheirLabel)
{
    ReportDataset d = books(10);
    // Every row gets the same long title, so whichever labels are on page 0 show the overflow
    // case.
    for (QVariantList& row : d.rows)
        row[1] = QStringLiteral("中华人民共和国图书馆藏书分类与编目工作实用手册（修订第三版）上下册合订本附光盘一张");
    for (const char* name : {"book_bq2", "book_bq3"}) {
        SCOPED_TRACE(name);
        const PreparedReport r = shippedReport(name, d, {});
        const QImage img = renderPageImage(r, 0, 150);
        if (qEnvironmentVariableIsSet("ZV_SHOT"))
            img.save(QStringLiteral("/tmp/%1.png").arg(QLatin1String(name)));
        const double dots = 150 / 25.4;
        for (const PreparedObject& o : r.objects(0, ObjectKind::Text)) {
            if (!o.text.startsWith(QStringLiteral("中华")))
                continue;
            // Nothing drawn in the strip between the text's frame and the label's border.
            const int y0 = qRound((o.rect.bottom() + 0.15) * dots), y1 = qRound((o.rect.bottom() + 0.85) * dots);
            // The strip is 0.7 mm high, about four pixel rows at 150 dpi. The limit of 200 is
            // stricter than the 128 used for ink, so pale edges of letters are caught too.
            for (int y = y0; y < y1; ++y)
                for (int x = qRound(o.rect.left() * dots); x < qRound(o.rect.right() * dots); ++x)
                    ASSERT_GT(qGray(img.pixel(x, y)), 200) << x << "," << y;
        }
        // Shrunk and cut at whole lines: the text's first row of pixels is not sliced by the frame.
        const PreparedObject* title = nullptr;
        // objects() gives a copy: kept, so that the title found stays alive.
        const QVector<PreparedObject> texts = r.objects(0, ObjectKind::Text);
        // There is no break, so the last matching title on the page is the one examined.
        for (const PreparedObject& o : texts)
            if (o.text.startsWith(QStringLiteral("中华")))
                title = &o;
        ASSERT_NE(title, nullptr);
        int inkOnTop = 0;
        // One pixel below the frame's top edge. Dark pixels here would mean that a line of text is
        // cut through by the frame.
        const int top = qRound(title->rect.top() * dots) + 1;
        for (int x = qRound(title->rect.left() * dots); x < qRound(title->rect.right() * dots); ++x)
            inkOnTop += qGray(img.pixel(x, top)) < 128;
        EXPECT_EQ(inkOnTop, 0);
    }
}
