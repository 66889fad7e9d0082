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
    std::printf("page: %.2f MB, ", body.size() / 1048576.0);

    std::vector<double> parse, waited;
    int hits = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        const int count = secondSearchCount(page);
        hits = parseHitList(page, count, LookupKind::Book).size();
        parse.push_back(ms(t));

        QObject owner;
        t.restart();
        offThread<int>(&owner, [page](const LookupProgress&) {
            return parseHitList(page, secondSearchCount(page), LookupKind::Book).size();
        });
        waited.push_back(ms(t));
    }
    std::printf("%d hits\n", hits);
    std::printf("count and hit list, in place:          %8.1f ms (median of 5)\n", zorvik_bench::median(parse));
    std::printf("the same on a worker, as the editor waits: %5.1f ms (median of 5)\n", zorvik_bench::median(waited));
    return 0;
}
