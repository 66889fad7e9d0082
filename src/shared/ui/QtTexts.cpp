#include "shared/ui/QtTexts.h"


#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zorvik {

namespace {
// Qt 6 asks its file icon provider's context for the words of the file
// dialog's type column ("Folder", "Drive", "%1 File"); the installed Chinese
// texts still hold them under the file dialog's own context.
class FileTypeWords : public QTranslator {
public:
    FileTypeWords(const QTranslator* texts, QObject* parent) : QTranslator(parent), texts_(texts) {}

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        return texts_->translate("QFileDialog", source, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator* texts_;
};
} // namespace

bool loadQtTexts(QApplication& app, QString* err)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale zh(QLocale::Chinese, QLocale::China);
    // What Qt writes in the default locale, such as the kinds of files the
    // file dialog names from the shared MIME database, is Chinese too.
    QLocale::setDefault(zh);
    bool all = true;
    // qtbase holds the buttons and dialogs; the others are needed where used.
    for (const char* name : {"qtbase", "qtmultimedia", "qtserialport"}) {
        auto* t = new QTranslator(&app);
        if (t->load(zh, QString::fromLatin1(name), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(t);
            if (qstrcmp(name, "qtbase") == 0)
                QCoreApplication::installTranslator(new FileTypeWords(t, &app));
        } else {
            delete t;
            if (qstrcmp(name, "qtbase") == 0)
                all = false;
        }
    }
    if (!all && err)
        *err = QStringLiteral("无法加载Qt的中文翻译（%1），系统的按钮和对话框将显示英文。\r\r请安装 qt6-translations-l10n。")
                   .arg(QDir::toNativeSeparators(dir + QStringLiteral("/qtbase_zh_CN.qm")));
    return all;
}

} // namespace zorvik
