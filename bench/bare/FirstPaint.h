#pragma once

// The moment both sides of startup_bench report: a window's first paint.
// Used by the Qt-only dialog and by the benchmark's run of the program alike,
// with Qt Widgets alone, so that each side stops its clock the same way.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace zorvik_bench {

// The shared libraries mapped into this process, by file name, sorted.
inline QStringList loadedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> names;
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const int slash = line.indexOf('/');
            if (slash >= 0 && line.contains(".so"))
                names.insert(QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName());
        }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

// Watches every widget's events (installed on the application): at the first
// paint of a widget in the window isTheWindow accepts, once that paint has
// been drawn and flushed to the screen (the rest of the window's paint runs
// in the same pass, before any timer), prints "painted <platform>", then
// "loaded <n>: <file names>" of the shared libraries mapped at that moment,
// and ends the process. Without a paint within limitMs it prints why and exits 1.
// A first paint that lacks what missingAtPaint names (a text saying what, empty
// when the window is complete) prints "incomplete at the first paint: <what>"
// and exits 1: a window painted in two steps gives no figure.
class FirstPaintReport : public QObject {
public:
    explicit FirstPaintReport(std::function<bool(QWidget*)> isTheWindow, int limitMs = 60000,
                              std::function<QString(QWidget*)> missingAtPaint = {})
        : isTheWindow_(std::move(isTheWindow)), missingAtPaint_(std::move(missingAtPaint))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(limitMs, this, [] {
            std::fputs("not painted\n", stdout);
            std::fflush(stdout);
            _exit(1);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType()
            && isTheWindow_(static_cast<QWidget*>(watched)->window())) {
            seen_ = true;
            const QString missing = missingAtPaint_ ? missingAtPaint_(static_cast<QWidget*>(watched)->window()) : QString();
            if (!missing.isEmpty()) {
                std::printf("incomplete at the first paint: %s\n", qPrintable(missing));
                std::fflush(stdout);
                _exit(1);
            }
            QTimer::singleShot(0, qApp, [] {
                std::printf("painted %s\n", qPrintable(QGuiApplication::platformName()));
                std::fflush(stdout);
                const QStringList libraries = loadedLibraries();
                std::printf("loaded %lld: %s\n", static_cast<long long>(libraries.size()), qPrintable(libraries.join(u' ')));
                std::fflush(stdout);
                _exit(0);
            });
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> isTheWindow_;
    std::function<QString(QWidget*)> missingAtPaint_;
    bool seen_ = false;
};

// Runs the event loop until the report ends the process.
[[noreturn]] inline void waitForFirstPaint()
{
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace zorvik_bench
