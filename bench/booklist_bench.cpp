// Figures of the book list and the periodical list on a million books and a
// million issues in a real installation (the shipped schema and rows): the
// first screen with its footers, a category filter at the first and at a
// deeper level, and memory while scrolling the whole list.
//
//   booklist_bench [folder [books|periodicals]]
//   (default /tmp/zorvik-cataloguelist-bench, both lists one after the other; the data is kept)

#include "app/Installation.h"
#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/periodicals/Tfrmqikanmanage.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGrid.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

constexpr int kRows = 1000000;


void generate(Database& db)
{
    db.execScript(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid, haschild) VALUES (23, 'TP', '自动化', 18, 0);"
                                 "UPDATE booklb SET haschild = 1 WHERE id = 18"));
    zorvik_bench::insertBooks(db.handle(), kRows);
    // The issues are the books under periodical names.
    db.execScript(QStringLiteral(
        "INSERT INTO qikan (qkbh, qkmc, pyjm, zhubian, issn, cbs, flh, flmc, qkjg, kaiben, yuzhong, pages, cfsj, jccs,"
        " djrq, djr, zt) SELECT 'Q' || substr(tsbh, 2), tsmc, pyjm, yzz, isbn, cbs, flh, tslb, tsjg, tskb, tsyz, tsys,"
        " cfsj, jccs, djrq, djr, zt FROM book ORDER BY id"));
}

double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Runs the event loop until the footer shows a count.
void waitForFooter(DataGrid* g)
{
    for (int i = 0; i < 1000 && g->footerCountText().isEmpty(); ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorvik-cataloguelist-bench");
    CurrentOperator = QStringLiteral("系统管理员");
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    DM = &dm;

    auto measure = [](auto* window, const char* what) {
        using Window = std::remove_pointer_t<decltype(window)>;
        for (int pass = 0; pass < 2; ++pass) {
            QElapsedTimer t;
            t.start();
            Window w;
            w.show();
            QApplication::processEvents();
            waitForFooter(w.grid());
            std::printf("%s: first screen with footers (%s): %.0f ms, %s rows, sum %s (target <= 300)\n", what, pass ? "again" : "first in the process",
                        ms(t), qPrintable(w.grid()->footerCountText()), qPrintable(w.grid()->footerText(w.kind().price)));

            for (const QString& node : {QStringLiteral("T-工业技术"), QStringLiteral("TP-自动化")}) {
                QTreeWidgetItem* item = w.tree()->findNode(node);
                if (!item) {
                    w.tree()->findNode(QStringLiteral("T-工业技术"))->setExpanded(true);
                    item = w.tree()->findNode(node);
                }
                t.restart();
                w.tree()->setCurrentItem(item);
                QApplication::processEvents();
                waitForFooter(w.grid());
                std::printf("category filter %s (%s): %.0f ms, %s rows (target <= 500)\n", qPrintable(node),
                            pass ? "again" : "first in the process", ms(t), qPrintable(w.grid()->footerCountText()));
            }
            w.tree()->setCurrentItem(w.tree()->root());
            QApplication::processEvents();
            waitForFooter(w.grid());
            if (pass == 1) {
                // Scroll through the whole list a screen at a time, painting each.
                std::printf("resident before scrolling %ld KB\n", zorvik_bench::rssKb("VmRSS:"));
                t.restart();
                QScrollBar* bar = w.grid()->view()->verticalScrollBar();
                const int step = std::max(1, bar->maximum() / 4000);
                for (int v = 0; v <= bar->maximum(); v += step) {
                    bar->setValue(v);
                    w.grid()->view()->viewport()->repaint();
                }
                bar->setValue(bar->maximum());
                w.grid()->view()->viewport()->repaint();
                std::printf("scroll to the end in 4000 screens: %.0f ms; cached pages %d; resident %ld KB, peak %ld KB\n",
                            ms(t), w.grid()->model()->cachedPages(), zorvik_bench::rssKb("VmRSS:"), zorvik_bench::rssKb("VmHWM:"));
            }
            w.close();
        }
    };
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty() || only == QLatin1String("books"))
        measure(static_cast<Tfrmbookmanage*>(nullptr), "books");
    if (only.isEmpty() || only == QLatin1String("periodicals"))
        measure(static_cast<Tfrmqikanmanage*>(nullptr), "periodicals");
    DM = nullptr;
    return 0;
}
