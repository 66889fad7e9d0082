#include "shared/ProgramModule.h"

#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace zorvik {

QFunctionPointer programModuleEntry(const QString& path, const char* symbol)
{
    static QMutex mutex;
    static QHash<QString, QFunctionPointer> loaded;
    const QString key = path + QLatin1Char('\n') + QLatin1String(symbol);
    QMutexLocker lock(&mutex);
    if (const auto it = loaded.constFind(key); it != loaded.cend() && *it)
        return *it;
    // A QLibrary going out of scope leaves the library loaded.
    const QFunctionPointer entry = QLibrary(path).resolve(symbol);
    loaded.insert(key, entry);
    return entry;
}

} // namespace zorvik
