// The file and folder dialogs speak Chinese throughout: their captions,
// buttons, tool tips and menus, and the size, kind and date of what they list.
#include "shared/ui/FileDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>

using namespace zorvik;

namespace {

// A word of Latin letters in lower case ("Folder", "bytes", "Dec"); the units
// of a size ("KB") and the names of formats ("JPEG 图像") are written in
// capitals in Chinese too.
bool hasEnglishWord(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z][a-z]")));
}

struct Shown {
    QStringList words; // captions, buttons, tool tips, menus, column titles
    QStringList cells; // size, kind and date of every row listed
    bool columnsFit = false; // size, kind and date shown whole in the detail view
};

// Runs the dialog the way the program does, with no test hook, and reads it
// once it has listed the folder's entries.
Shown readDialog(const std::function<void()>& open, int entries)
{
    Shown shown;
    bool read = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFileDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible())
                d = f;
        if (!d || read)
            return;
        read = true;
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view) {
            d->reject();
            return;
        }
        QAbstractItemModel* model = view->model();
        const auto listed = [&] {
            const QModelIndex root = view->rootIndex();
            if (model->rowCount(root) < entries)
                return false;
            for (int r = 0; r < model->rowCount(root); ++r)
                if (model->index(r, 3, root).data().toString().isEmpty())
                    return false;
            return true;
        };
        if (QTest::qWaitFor(listed, 20000)) {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r)
                for (int c = 1; c < model->columnCount(root); ++c)
                    shown.cells << model->index(r, c, root).data().toString();
        }
        shown.columnsFit = QTest::qWaitFor(
            [&] {
                for (int c = 1; c < model->columnCount(view->rootIndex()); ++c)
                    if (view->columnWidth(c) < static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c))
                        return false;
                return true;
            },
            20000);
        for (int c = 0; c < model->columnCount(); ++c)
            shown.words << model->headerData(c, Qt::Horizontal).toString();
        for (QLabel* l : d->findChildren<QLabel*>())
            shown.words << l->text();
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            shown.words << b->text();
        for (QAction* a : d->findChildren<QAction*>())
            shown.words << a->text() << a->toolTip();
        for (QWidget* w : d->findChildren<QWidget*>())
            shown.words << w->toolTip() << w->whatsThis();
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            shown.words << e->placeholderText();
        d->reject();
    });
    poll.start(20);
    open();
    EXPECT_TRUE(read) << "no dialog";
    return shown;
}

TEST(FileDialogs, EveryWordSizeKindAndDateIsChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    const struct {
        const char* name;
        int size;
    } files[] = {{"说明.txt", 5}, {"图书.jpg", 3000}};
    for (const auto& f : files) {
        QFile file(dir.filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f.size, 'x'));
    }
    const QString filter = QStringLiteral("所有文件 (*)");
    const struct {
        const char* kind;
        std::function<void()> open;
        int entries;
    } cases[] = {
        {"folder", [&] { chooseFolder(nullptr, QStringLiteral("选择备份路径"), dir.path()); }, 1},
        {"open", [&] { chooseOpenFile(nullptr, QStringLiteral("打开"), dir.path(), filter); }, 3},
        {"save", [&] { chooseSaveFile(nullptr, QStringLiteral("导出"), dir.filePath(QStringLiteral("报表.pdf")), filter); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const Shown shown = readDialog(c.open, c.entries);
        ASSERT_GE(shown.cells.size(), 3 * c.entries);
        EXPECT_TRUE(shown.columnsFit);
        for (const QString& text : shown.words + shown.cells)
            EXPECT_FALSE(hasEnglishWord(text)) << text.toStdString();
        // Dates as the program writes them.
        for (int i = 2; i < shown.cells.size(); i += 3)
            EXPECT_TRUE(shown.cells[i].contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"))))
                << shown.cells[i].toStdString();
    }
}

} // namespace
