/*
 * Keeps window openers by name in one table, filled by registration and read when a window is
 * requested.
 */
#include "shared/ui/WindowOpeners.h"

#include "shared/ui/Messages.h"

#include <QHash>

namespace zorvik {

static QHash<QString, WindowOpener>& openers()
{
    static QHash<QString, WindowOpener> all;
    return all;
}

void registerOpener(const QString& name, WindowOpener opener)
{
    // A second registration under a name replaces the first.
    openers().insert(name, std::move(opener));
}

bool openWindow(const QString& name, QWidget* parent, const QString& key)
{
    const auto it = openers().constFind(name);
    // An empty function counts as not registered.
    if (it == openers().constEnd() || !*it) {
        info(parent, notInstalledText());
        return false;
    }
    (*it)(parent, key);
    return true;
}

} // namespace zorvik
