#include "shared/ui/DesktopOpen.h"

#include <QDesktopServices>

namespace zorvik {

namespace {
DesktopOpener& opener()
{
    static DesktopOpener o;
    return o;
}
} // namespace

void setDesktopOpener(DesktopOpener o) { opener() = std::move(o); }

bool openWithDesktop(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace zorvik
