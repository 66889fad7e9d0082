/*
 * Checks and stores the values of the parameter pages in the settings row. A save function that
 * checks its input returns a refusal before anything is written, or an empty one after TableWriter
 * has updated its columns, so a refused page leaves the row as it was. Failures while writing the
 * picture file are not refusals but are thrown as DbError. The numbering functions share one table
 * of texts and column names, indexed by kind, and backgroundPath turns the stored picture name
 * back into the path saveBackground wrote.
 */
#include "app/SystemParameters.h"

#include "shared/Environment.h"
#include "shared/PasswordCipher.h"
#include "shared/db/Database.h"
#include "shared/db/TableWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace zorvik {

// Only the title is required; an empty library name is stored as it is. Both are trimmed, so a
// title of blanks counts as empty.
ParameterRefusal saveNames(Database& db, const QString& title, const QString& libraryName)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return {QStringLiteral("请填写软件名称！"), QStringLiteral("Edtsoftname")};
    TableWriter(db).updateSettings({{QStringLiteral("title"), t}, {QStringLiteral("tsgmc"), libraryName.trimmed()}});
    return {};
}

ParameterRefusal saveOtherParameters(Database& db, const QString& bookFine, const QString& qikanFine, bool exactSearch,
                                     bool backupHint)
{
    if (bookFine.trimmed().isEmpty())
        return {QStringLiteral("请输入图书借阅超期罚款金额！"), QStringLiteral("Edtbookfakuan")};
    if (qikanFine.trimmed().isEmpty())
        return {QStringLiteral("请输入期刊借阅超期罚款金额！"), QStringLiteral("Edtqikanfakuan")};
    // Both amounts are parsed before the single update, so a bad second amount does not leave the
    // first one stored alone.
    qint64 book = 0, qikan = 0;
    if (!parseCents(bookFine, &book))
        return {QStringLiteral("输入的不是货币型数据！请检查。"), QStringLiteral("Edtbookfakuan")};
    if (!parseCents(qikanFine, &qikan))
        return {QStringLiteral("输入的不是货币型数据！请检查。"), QStringLiteral("Edtqikanfakuan")};
    TableWriter(db).updateSettings({{QStringLiteral("book_cqfk"), fromCents(book)},
                                    {QStringLiteral("qikan_cqfk"), fromCents(qikan)},
                                    {QStringLiteral("searchdefault"), exactSearch ? 1 : 0},
                                    {QStringLiteral("back_hint"), backupHint ? 1 : 0}});
    return {};
}

namespace {
struct RuleText {
    const char* lengthField;
    const char* prefixField;
    const char* lengthEmpty;
    const char* lengthTooLong;
    const char* prefixTooLong;
    const char* prefixQuote;
    const char* leaveMessage;
    const char* lenColumn;
    const char* firstColumn;
    const char* autoColumn;
};
// The position is the kind: it must match the order of the rules passed to saveNumbering and the
// kind, 0 to 2, given to lengthLeaveMessage.
constexpr RuleText kRules[3] = {
    {"bookid_len_Edt", "Edtbookid_first", "请输入图书编号位数！", "图书编号位数最多只能到10位！",
     "图书编号前缀字符最多只能10个字符！", "图书编号前缀中不能有引号！", "图书自动编号位数最多只能到10位！", "bookid_len",
     "bookid_first", "bookid_auto"},
    {"qikanid_len_Edt", "Edtqikanid_first", "请输入期刊编号位数！", "期刊编号位数最多只能到10位！",
     "期刊编号前缀字符最多只能10个字符！", "期刊编号前缀中不能有引号！", "期刊自动编号位数最多只能到10位！",
     "qikanid_len", "qikanid_first", "qikanid_auto"},
    {"readerid_len_Edt", "Edtreaderid_first", "请输入读者编号位数！", "读者编号位数最多只能到10位！",
     "读者编号前缀字符最多只能10个字符！", "读者编号前缀中不能有引号！", "读者编号自动位数最多只能到10位！", "dzbh_len",
     "dzbh_first", "dzbh_auto"},
};
} // namespace

// Speaks up only for a number above 10: "11" gives the message, while "10" and text that is no
// number give none. saveNumbering refuses such text on saving.
QString lengthLeaveMessage(int kind, const QString& length)
{
    bool ok = false;
    const int n = length.trimmed().toInt(&ok);
    if (ok && n > 10)
        return QString::fromUtf8(kRules[kind].leaveMessage);
    return QString();
}

ParameterRefusal saveNumbering(Database& db, const NumberingInput rules[3])
{
    // The columns of all three kinds are gathered here and written in one update after the loop,
    // so a refusal for the readers also leaves books and periodicals unwritten.
    QVariantMap fields;
    for (int k = 0; k < 3; ++k) {
        const RuleText& t = kRules[k];
        const QString len = rules[k].length.trimmed();
        if (len.isEmpty())
            return {QString::fromUtf8(t.lengthEmpty), QString::fromLatin1(t.lengthField)};
        bool ok = false;
        const int n = len.toInt(&ok);
        // Zero passes. One message covers text that is no number, a negative length and a length
        // above 10.
        if (!ok || n > 10 || n < 0)
            return {QString::fromUtf8(t.lengthTooLong), QString::fromLatin1(t.lengthField)};
        const QString prefix = rules[k].prefix.trimmed();
        if (prefix.size() > 10)
            return {QString::fromUtf8(t.prefixTooLong), QString::fromLatin1(t.prefixField)};
        // Every number made from it would be refused by the editors.
        if (prefix.contains(u'\''))
            return {QString::fromUtf8(t.prefixQuote), QString::fromLatin1(t.prefixField)};
        fields.insert(QString::fromLatin1(t.lenColumn), n);
        fields.insert(QString::fromLatin1(t.firstColumn), prefix);
        fields.insert(QString::fromLatin1(t.autoColumn), rules[k].automatic ? 1 : 0);
    }
    TableWriter(db).updateSettings(fields);
    return {};
}

QString backgroundPath(const QString& picpath)
{
    const QString p = picpath.trimmed();
    if (p.isEmpty() || p == QStringLiteral("731"))
        return programPath(QStringLiteral("background.jpg"));
    return programPath(QStringLiteral("pic/") + p);
}

ParameterRefusal saveBackground(Database& db, const QImage& picture, const QString& fileName)
{
    if (picture.isNull())
        return {QStringLiteral("您还没有选好背景图片，请点击“选择图片”按钮进行选择！"), QString()};
    // Only a plain file name: the picture is always written into pic/.
    const QString name = QFileInfo(fileName.trimmed()).fileName();
    if (name.isEmpty())
        return {QStringLiteral("没有选择新背景图片，不需要保存！"), QString()};
    QDir().mkpath(programPath(QStringLiteral("pic")));
    // QSaveFile writes to a temporary file and puts it in place only at commit(): when writing
    // fails and DbError is thrown, an earlier picture of the same name stays whole.
    QSaveFile out(programPath(QStringLiteral("pic/") + name));
    if (!out.open(QIODevice::WriteOnly))
        throw DbError(out.errorString());
    QImageWriter w(&out, "jpg");
    w.setQuality(90);
    if (!w.write(picture))
        throw DbError(w.errorString());
    if (!out.commit())
        throw DbError(out.errorString());
    // Stored last, so the settings get the new name only once its file is in place.
    TableWriter(db).updateSettings({{QStringLiteral("picpath"), name}});
    return {};
}

void saveIcSettings(Database& db, bool on, int port, int speed)
{
    TableWriter(db).updateSettings({{QStringLiteral("Is_IC_Read"), on ? 1 : 0},
                                    {QStringLiteral("IC_Ckh"), port},
                                    {QStringLiteral("IC_Btl"), speed}});
}

} // namespace zorvik
