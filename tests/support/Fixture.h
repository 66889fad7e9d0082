#pragma once

#include "shared/InstallSettings.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace zorvik {
class Database;
class TDM;
}

namespace zorvik_test {

// A temporary program folder with a settings file and a database made by the
// same code as the shipped one, opened as the data module DM. The clock is
// set to a fixed date.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString folder() const;
    QString dbPath() const;
    zorvik::TDM& dm() { return *dm_; }
    const zorvik::InstallSettings& settings() const { return settings_; }

    // Runs a statement on DM with named parameters.
    int exec(const QString& sql, const QVariantMap& params = {});
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<zorvik::TDM> dm_;
    zorvik::InstallSettings settings_;
};

// Makes a fresh installation in folder (settings and database); returns its settings.
zorvik::InstallSettings makeInstallation(const QString& folder);
QString sourcePath(const QString& relative);
// Runs the event loop until done() holds (work of other threads arriving);
// false when it never does.
bool waitUntil(const std::function<bool()>& done);
// Writes a copy of db with the 1 KB cipher pages of older installations.
void writeLegacyPageCopy(zorvik::Database& db, const QString& target, const QString& key);
// Copies the shipped report templates into folder/report.
void installReportTemplates(const QString& folder);

} // namespace zorvik_test
