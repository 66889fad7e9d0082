// The catalogue lookup's cut of a second-search page just under the 2 MB an
// answer may have, listing some 3,500 hits: the count, the hit list, and the
// whole lookup step as the editor waits for it off the interface thread.
//
//   lookup_bench

#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupParsers.h"
#include "catalogue/lookup/LookupText.h"
#include "catalogue/lookup/LookupWorker.h"
#include "BenchSupport.h"
#include "../tests/support/HitPages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace zorvik;
using zorvik_bench::ms;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = zorvik_test::hitListPage(0, LookupHttp::kMaxAnswer - 50 * 1024);
    const QString page = asciiLower(decodeAnswer(body, QByteArray()));
    // The entries the page was made with: every timed cut must list them all.
    const int made = int(body.count("set-entry(2000)="));
    std::printf("page: %.2f MB, %d hits\n", body.size() / 1048576.0, made);

    std::vector<double> parse, waited;
    bool allDone = made > 0;
    for (int run = 0; run < 5 && allDone; ++run) {
        QElapsedTimer t;
        t.start();
        const int count = secondSearchCount(page);
        const int inPlace = int(parseHitList(page, count, LookupKind::Book).size());
        parse.push_back(ms(t));

        QObject owner;
        t.restart();
        const int onWorker = int(offThread<qsizetype>(&owner, [page](const LookupProgress&) {
            return parseHitList(page, secondSearchCount(page), LookupKind::Book).size();
        }));
        waited.push_back(ms(t));
        if (inPlace != made || onWorker != made) {
            std::printf("run %d listed %d hits in place and %d on the worker, not %d: no figure\n", run + 1,
                        inPlace, onWorker, made);
            allDone = false;
        }
    }
    if (!allDone)
        return 1;
    std::printf("count and hit list, in place:          %8.1f ms (median of 5)\n", zorvik_bench::median(parse));
    std::printf("the same on a worker, as the editor waits: %5.1f ms (median of 5)\n", zorvik_bench::median(waited));
    return 0;
}
