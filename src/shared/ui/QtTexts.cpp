#include "shared/ui/QtTexts.h"

#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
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

namespace {

// Enter presses the focused button, as on the system the program comes
// from; but only an Enter that comes alone. Characters typed into the button
// before it make it the end of a scan (a scanner types into whatever has the
// focus), which must press nothing: it is refused with a beep.
class ButtonEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            typedInto_ = nullptr;
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        auto* b = qobject_cast<QPushButton*>(watched);
        // A key on its way up to the parents was seen where it came in.
        if (isBareModifier(k) || (!b && !isFirstReceiver(watched)))
            return false;
        if (!isEnterKey(k)) {
            // What is typed into a button since the last other key.
            if (!isTypedText(k))
                typedInto_ = nullptr;
            else if (typedInto_ != watched)
                typedInto_ = b;
            return false;
        }
        const bool endsTyping = b && typedInto_ == b;
        typedInto_ = nullptr;
        if (!b || !b->isEnabled() || !b->isVisible())
            return false;
        if (k->isAutoRepeat())
            return true;
        if (endsTyping) {
            beep();
            return true;
        }
        if (b->menu())
            b->showMenu();
        else
            b->click();
        return true;
    }

private:
    QPointer<QPushButton> typedInto_;
};

} // namespace

void installButtonEnter(QApplication& app)
{
    static ButtonEnter* filter = nullptr;
    if (filter)
        return;
    filter = new ButtonEnter(&app);
    app.installEventFilter(filter);
}

} // namespace zorvik
