#include "shared/ui/DesktopOpen.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace zorvik {

namespace {
DesktopOpener& opener()
{
    static DesktopOpener o;
    return o;
}

bool onPath(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }
} // namespace

void setDesktopOpener(DesktopOpener o) { opener() = std::move(o); }

bool desktopCanOpen(const QString& path)
{
    // xdg-open starts and reports success before it finds out that nothing
    // opens the file, so the question is asked first.
    if (!onPath(QStringLiteral("xdg-open")))
        return false;
    const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    if (onPath(QStringLiteral("xdg-mime"))) {
        QProcess q;
        q.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
        if (q.waitForFinished(5000) && !q.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    // Without a registered program xdg-open falls back on a web browser,
    // which is only an answer for a page.
    if (mime != QLatin1String("text/html"))
        return false;
    QStringList browsers = qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    browsers << QStringLiteral("x-www-browser") << QStringLiteral("firefox") << QStringLiteral("firefox-esr")
             << QStringLiteral("chromium") << QStringLiteral("google-chrome") << QStringLiteral("epiphany")
             << QStringLiteral("konqueror");
    for (const QString& b : browsers)
        if (onPath(b.section(QLatin1Char(' '), 0, 0)))
            return true;
    return false;
}

bool openWithDesktop(const QUrl& url)
{
    if (opener())
        return opener()(url);
    if (url.isLocalFile() && !desktopCanOpen(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace zorvik
