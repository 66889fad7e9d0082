#pragma once

#include <QString>

namespace zorvik {

struct InstallSettings;

// Makes what a new installation needs in a program folder: the settings file
// with fresh secrets and the database from the schema and the shipped rows.
// Existing files are never replaced. Returns false with a reason.
bool ensureSettingsFile(const QString& programFolder, InstallSettings* out, QString* error);
bool buildDatabase(const QString& path, const InstallSettings& settings, const QString& schemaSql,
                   const QString& rowsSql, QString* error);

} // namespace zorvik
