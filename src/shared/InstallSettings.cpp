/*
 * Reads and creates the INI file with the installation's passwords and device paths, and holds one
 * process-wide copy of the settings. load tightens the file's rights, parses into a local object
 * and hands it over once the required entries are present. createNew draws random secrets and
 * writes them as plain INI text that load can read back. Neither touches the shared copy; that
 * takes a separate setCurrent call.
 */
#include "shared/InstallSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <sys/stat.h>

namespace zorvik {

namespace {
InstallSettings& currentSettings()
{
    static InstallSettings s;
    return s;
}

// bounded excludes its upper limit, so the index stays inside the alphabet, which must not be
// empty.
QString randomText(int length, const QString& alphabet)
{
    QString out;
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        out += alphabet.at(rng->bounded(alphabet.size()));
    return out;
}
} // namespace

const InstallSettings& InstallSettings::current() { return currentSettings(); }
// Overwrites the one shared object, so references got earlier from current() see the new values.
void InstallSettings::setCurrent(const InstallSettings& s) { currentSettings() = s; }

namespace {
// The file holds the database password: nobody but its owner may read it.
void makeOwnerOnly(const QString& path, QString* warning)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    // The mask 077 covers group and others: 0644 gives 044 and goes on to become 0600, while 0600
    // gives 0 and returns with the warning untouched.
    if (::stat(p.constData(), &st) != 0 || (st.st_mode & 077) == 0)
        return;
    const bool done = ::chmod(p.constData(), st.st_mode & 0700) == 0;
    const QString text = done
        ? QStringLiteral("安装设置文件“%1”曾可被其他用户读取，已改为只有本用户可以读写。").arg(path)
        : QStringLiteral("安装设置文件“%1”可被其他用户读取，且无法改为只有本用户可以读写！").arg(path);
    qWarning("%s", qPrintable(text));
    if (warning)
        *warning = text;
}
} // namespace

bool InstallSettings::load(const QString& path, InstallSettings* out, QString* error, QString* warning)
{
    QFileInfo fi(path);
    // QSettings treats a missing file as an empty one without an error, so absence has to be
    // caught here.
    if (!fi.isFile() || !fi.isReadable()) {
        if (error)
            *error = QStringLiteral("没有找到安装设置文件“%1”，请重新安装软件！").arg(path);
        return false;
    }
    makeOwnerOnly(path, warning);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("安装设置文件“%1”无法读取，请重新安装软件！").arg(path);
        return false;
    }
    // Filled locally, so *out keeps its old contents on failure; out itself must not be null.
    InstallSettings s;
    s.databasePassword = ini.value(QStringLiteral("database/password")).toString();
    s.cipherPassPhrase = ini.value(QStringLiteral("cipher/passphrase")).toString();
    s.initialPassword = ini.value(QStringLiteral("cipher/initialpassword")).toString();
    s.lookupAddress1 = ini.value(QStringLiteral("lookup/LookupAddress1")).toString();
    s.lookupAddress2 = ini.value(QStringLiteral("lookup/LookupAddress2")).toString();
    // Index 0 reads COM1 and defaults to /dev/ttyS0.
    for (int i = 0; i < 8; ++i)
        s.icPorts[i] = ini.value(QStringLiteral("iccard/COM%1").arg(i + 1), QStringLiteral("/dev/ttyS%1").arg(i)).toString();
    if (s.databasePassword.isEmpty() || s.cipherPassPhrase.isEmpty()) {
        if (error)
            *error = QStringLiteral("安装设置文件“%1”不完整，请重新安装软件！").arg(path);
        return false;
    }
    *out = s;
    return true;
}

bool InstallSettings::createNew(const QString& path, InstallSettings* out, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 exists already").arg(path);
        return false;
    }
    InstallSettings s;
    // Letters and digits alone need no INI quoting or escaping, so the text can be put together by
    // hand below.
    s.databasePassword = randomText(12, QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789"));
    s.cipherPassPhrase = randomText(8, QStringLiteral("0123456789"));
    s.initialPassword = defaultInitialPassword();
    s.lookupAddress1 = QString();
    s.lookupAddress2 = QString();
    for (int i = 0; i < 8; ++i)
        s.icPorts[i] = QStringLiteral("/dev/ttyS%1").arg(i);

    QString text;
    text += QStringLiteral("; Installation settings of this library. Keep this file private.\n");
    text += QStringLiteral("[database]\npassword=%1\n\n").arg(s.databasePassword);
    text += QStringLiteral("[cipher]\npassphrase=%1\ninitialpassword=%2\n\n").arg(s.cipherPassPhrase, s.initialPassword);
    text += QStringLiteral("[lookup]\nLookupAddress1=%1\nLookupAddress2=%2\n\n").arg(s.lookupAddress1, s.lookupAddress2);
    text += QStringLiteral("[iccard]\n");
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("COM%1=%2\n").arg(i + 1).arg(s.icPorts[i]);

    // Owner-only from the first byte: the file is created with those rights,
    // never widened and narrowed afterwards.
    QFile f(path);
    // NewOnly makes the open fail if the file appeared after the exists check, so it is not
    // overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(text.toUtf8());
    // A buffered write may fail only at the flush; the partial file is removed, as its presence
    // would make the next createNew refuse.
    if (!f.flush()) {
        if (error)
            *error = f.errorString();
        f.close();
        QFile::remove(path);
        return false;
    }
    f.close();
    if (out)
        *out = s;
    return true;
}

} // namespace zorvik
