// Start to a painted login window (its operators listed in that first paint:
// a login painted without them gives no figure), each start a new process, beside a bare
// Qt dialog of the same kind (a band, an operator list, a password field, a
// hint and two buttons) shown by bare_login_dialog, a program beside this one
// that links Qt Widgets alone: the program's start (its libraries, settings,
// Qt's Chinese texts, the data module, the main window) up to the login's
// first paint on the screen, against what Qt alone costs to its first paint.
// Both sides report the paint the same way (bare/FirstPaint.h); a start that
// does not report one gives no figure. Run under X11 (an X server such as
// `Xvfb :59 -screen 0 1280x800x24 &` and DISPLAY=:59): offscreen, Qt paints
// into memory only and the figure would leave out the display.
//
//   startup_bench [folder] [runs]   (default /tmp/zorvik-startup-bench, 21 runs
//                                    of each, alternated)
//   startup_bench --start program folder
//                                   (one start of the program: prints
//                                    "painted <platform>" and the libraries
//                                    loaded at the login's first paint)

#include "app/Startup.h"
#include "app/Tfrmlogin.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "BenchSupport.h"
#include "bare/FirstPaint.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <unistd.h>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

int startProgram(int argc, char** argv, const QString& folder)
{
    turnOffCoreDumps();
    QApplication app(argc, argv);
    setProgramFolder(folder);
    // The login counts as painted only with its operators listed.
    FirstPaintReport report([](QWidget* w) { return qobject_cast<Tfrmlogin*>(w) != nullptr; }, 60000, [](QWidget* w) {
        return static_cast<Tfrmlogin*>(w)->UserCmb->count() > 0 ? QString() : QStringLiteral("no operator listed");
    });
    // The login is the first window shown modally; anything else shown
    // modally before it is closed, a message said on the error channel: a
    // start that fails ends without a paint of the login.
    setMessageHook([](const MessageRecord& m) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m.title), qPrintable(m.text));
        return QMessageBox::Ok;
    });
    setModalHook([](QDialog* d) {
        if (qobject_cast<Tfrmlogin*>(d))
            waitForFirstPaint();
        d->reject();
    });
    runProgram(app);
    std::fputs("the login was not painted\n", stderr);
    return 1;
}

struct Start {
    double ms = -1; // to the reported paint; negative when none was reported
    QString platform;
    int libraries = 0;
};

// One start in a new process, timed to its report of the first paint.
Start timeStart(const QString& mode, const QString& folder)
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
    Start s;
    const double elapsed = ms(t);
    const QByteArray line = p.readLine().trimmed();
    p.waitForFinished(60000);
    if (!line.startsWith("painted ") || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: no paint reported (%s)\n", qPrintable(mode), line.constData());
        return s;
    }
    s.ms = elapsed;
    s.platform = QString::fromUtf8(line.mid(8));
    const QByteArray loaded = p.readLine();
    if (loaded.startsWith("loaded "))
        s.libraries = loaded.mid(7).split(':').value(0).toInt();
    return s;
}

void printRuns(const char* name, const std::vector<double>& runs)
{
    const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
    std::printf("%-62s median %7.1f ms  (min %.1f, max %.1f, %zu runs)\n", name, median(runs), *lo, *hi, runs.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--start") == 0)
        return startProgram(argc, argv, QString::fromLocal8Bit(argv[3]));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorvik-startup-bench");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    // Both sides on the X display, whatever this program's own platform.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("no X display: start one (Xvfb :59 -screen 0 1280x800x24 &) and set DISPLAY=:59\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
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
        printLoad();
        std::vector<double> program, bare, ratio;
        Start a, b;
        for (int i = 0; i < runs; ++i) {
            // Each pair in the other order than the one before.
            if (i % 2 == 0) {
                a = timeStart(QStringLiteral("program"), folder);
                b = timeStart(QStringLiteral("bare"), folder);
            } else {
                b = timeStart(QStringLiteral("bare"), folder);
                a = timeStart(QStringLiteral("program"), folder);
            }
            if (a.ms < 0 || b.ms < 0 || a.platform != QStringLiteral("xcb") || b.platform != QStringLiteral("xcb")) {
                std::fprintf(stderr, "no figure: a start did not report its first paint on X11 (program %s, bare %s)\n",
                             qPrintable(a.platform), qPrintable(b.platform));
                return 1;
            }
            program.push_back(a.ms);
            bare.push_back(b.ms);
            ratio.push_back(a.ms / b.ms);
        }
        printRuns("start to the login's first paint, operators listed (program)", program);
        printRuns("start to a Qt-only dialog's first paint", bare);
        std::printf("%-62s median %7.2f    (pair by pair)\n", "program / Qt-only", median(ratio));
        std::printf("libraries loaded at the first paint: program %d, Qt-only %d\n", a.libraries, b.libraries);
        printLoad();
    }
    return 0;
}
