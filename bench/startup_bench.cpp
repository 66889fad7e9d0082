// Start to a shown login window, each start a new process, beside a bare Qt
// dialog of the same kind (a band, an operator list, a password field, a hint
// and two buttons) shown by bare_login_dialog, a program beside this one that
// links Qt Widgets alone: the program's start (its libraries, settings, Qt's
// Chinese texts, the data module, the main window) up to the login on the
// screen, against what Qt alone costs.
//
//   startup_bench [folder] [runs]   (default /tmp/zorvik-startup-bench, 21 runs
//                                    of each, alternated)
//   startup_bench --start program folder
//                                   (one start: prints "shown" and exits)

#include "app/Startup.h"
#include "app/Tfrmlogin.h"
#include "shared/ui/ModalRunner.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <unistd.h>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

void shown()
{
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    _exit(0);
}

int startProgram(int argc, char** argv, const QString& folder)
{
    turnOffCoreDumps();
    QApplication app(argc, argv);
    setProgramFolder(folder);
    // The login is the first window shown modally: it is on the screen when
    // the hook is called.
    setModalHook([](QDialog* d) {
        if (qobject_cast<Tfrmlogin*>(d))
            shown();
        d->reject();
    });
    runProgram(app);
    std::fputs("the login was not shown\n", stderr);
    return 1;
}

// One start in a new process: ms from its start to "shown"; negative when it failed.
double timeStart(const QString& mode, const QString& folder)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const bool bare = mode == QStringLiteral("bare");
    const QString program = bare ? QCoreApplication::applicationDirPath() + QStringLiteral("/bare_login_dialog")
                                 : QCoreApplication::applicationFilePath();
    QElapsedTimer t;
    t.start();
    p.start(program, bare ? QStringList() : QStringList{QStringLiteral("--start"), mode, folder});
    while (p.state() != QProcess::NotRunning && !p.canReadLine())
        p.waitForReadyRead(60000);
    const double elapsed = ms(t);
    const bool ok = p.readLine().startsWith("shown");
    p.waitForFinished(60000);
    return ok ? elapsed : -1;
}

void printRuns(const char* name, const std::vector<double>& runs)
{
    const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
    std::printf("%-44s median %7.1f ms  (min %.1f, max %.1f, %zu runs)\n", name, median(runs), *lo, *hi, runs.size());
}

} // namespace

int main(int argc, char** argv)
{
    offscreenByDefault();
    if (argc == 4 && std::strcmp(argv[1], "--start") == 0)
        return startProgram(argc, argv, QString::fromLocal8Bit(argv[3]));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorvik-startup-bench");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    {
        QCoreApplication app(argc, argv);
        // The shipped database: the start does not depend on the library's size.
        {
            TDM dm;
            openInstallation(folder, dm, [](Database&) {});
        }
        // A first start of each to warm the file cache; not counted.
        timeStart(QStringLiteral("program"), folder);
        timeStart(QStringLiteral("bare"), folder);
        std::vector<double> program, bare, ratio;
        for (int i = 0; i < runs; ++i) {
            const double a = timeStart(QStringLiteral("program"), folder);
            const double b = timeStart(QStringLiteral("bare"), folder);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "a start failed\n");
                return 1;
            }
            program.push_back(a);
            bare.push_back(b);
            ratio.push_back(a / b);
        }
        printLoad();
        printRuns("start to the login window shown (program)", program);
        printRuns("start to a bare Qt dialog shown", bare);
        std::printf("%-44s median %7.2f    (pair by pair)\n", "program / bare", median(ratio));
        printLoad();
    }
    return 0;
}
