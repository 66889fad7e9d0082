// Lays out a program folder: the settings file with fresh secrets and the
// shipped database, each only where the folder has none yet.

#include "app/Installation.h"
#include "shared/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace zorvik;

namespace {
// A file that cannot be opened gives an empty text, the same as an empty file; no error is
// reported from here.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder, schema, rows;
    const QStringList args = app.arguments();
    // Options are taken in name and value pairs; an unknown name is skipped with its value, and a
    // repeated one keeps the last. For "--schema a.sql --rows" there are 4 arguments, so the loop
    // stops at i = 3, rows stays empty and the usage text follows.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--program-folder"))
            folder = args[i + 1];
        else if (args[i] == QLatin1String("--schema"))
            schema = args[i + 1];
        else if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1];
    }
    if (folder.isEmpty() || schema.isEmpty() || rows.isEmpty()) {
        std::fprintf(stderr, "usage: mkdb --program-folder DIR --schema schema.sql --rows rows.sql\n");
        return 2;
    }
    QDir().mkpath(folder);
    InstallSettings settings;
    QString error;
    // Comes before the database check, so a folder that already has a database still gets this
    // step; buildDatabase needs the settings too.
    if (!ensureSettingsFile(folder, &settings, &error)) {
        std::fprintf(stderr, "mkdb: %s\n", qPrintable(error));
        return 1;
    }
    const QString db = QDir(folder).filePath(QStringLiteral("zorvik.mdb"));
    // Running again on a finished folder counts as success, and the two SQL files are not read.
    if (QFileInfo::exists(db))
        return 0; // the library's data: never replaced
    if (!buildDatabase(db, settings, readText(schema), readText(rows), &error)) {
        std::fprintf(stderr, "mkdb: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("mkdb: made %s\n", qPrintable(db));
    return 0;
}
