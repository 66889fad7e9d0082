/*
 * Works the editor of the book category tree through its add and rename dialogs, its deletion and
 * its use as a picker. Tests act inside the dialogs through onModal, then compare the tree, the
 * booklb table and the recorded messages. The category name is also copied into book and qikan, so
 * a rename is checked in those tables too. Picking depends on two shared values set before the
 * window is built: the target that receives the choice, and BooklbForBookEdit, which enables the
 * button.
 */
#include "shared/TDM.h"
#include "catalogue/books/Tfrmsetbooklb.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "support/ui/EngineWatch.h"
#include "support/ui/MidWork.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zorvik;

namespace {

// The fixture is itself the target of a pick and keeps code and name joined by a bar, so one
// comparison covers both.
class CategoryEditorTest : public zorvik_test::WindowFixture, public CategoryPickTarget {
protected:
    void categoryPicked(const QString& code, const QString& name) override { picked = code + u'|' + name; }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    QString picked;
};

TEST_F(CategoryEditorTest, AddRenameDeleteThroughTheDialogs)
{
    // Both books carry the same category name but different codes, so a rename that matched by
    // name alone would change two of them.
    exec(QStringLiteral("INSERT INTO book (tsbh, flh, tslb) VALUES ('B1', 'TP3', '计算机'), ('B2', 'TP31', '计算机')"));
    Tfrmsetbooklb w;
    w.show();
    QApplication::processEvents();
    // Picking stays disabled unless BooklbForBookEdit was set before the window was built.
    EXPECT_FALSE(w.TBtnSelect->isEnabled());
    QTreeWidgetItem* t = w.TreeView1->findNode(QStringLiteral("T-工业技术"));
    ASSERT_TRUE(t);

    // Two children in one opening; a code with "-" and a duplicate are refused.
    w.TreeView1->setCurrentItem(t);
    onModal = [](QDialog* d) {
        auto* dlg = qobject_cast<Tfrmsetbooklb_add*>(d);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增图书分类"));
        EXPECT_EQ(dlg->Lblflname->text(), QStringLiteral("T-工业技术"));
        // In order: saved, refused for the hyphen, refused as a duplicate, saved. The lower-case
        // tq is stored as TQ, the name under which it is looked up below.
        for (const auto& [code, name] : {std::pair{"TP3", "计算机"}, std::pair{"TP-1", "x"}, std::pair{"TP3", "计算机"},
                                         std::pair{"tq", "化工"}}) {
            dlg->Edtflh->setText(QString::fromUtf8(code));
            dlg->Edtflmc->setText(QString::fromUtf8(name));
            dlg->BtnSaveClick();
        }
        d->reject();
    };
    w.TBtnAdd->click();
    // Two messages for four entries: the successful saves are silent and leave the dialog open for
    // the next one.
    EXPECT_EQ(takeMessages(), QStringList({"分类号中不能出现“-”符号！", "所填写的图书分类已经存在！请检查。"}));
    EXPECT_EQ(t->childCount(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM booklb WHERE pid = 18 AND id IN (23, 24)")), 2);
    // The first child has to set the parent's mark, since the arrow of an unloaded node depends on
    // it.
    EXPECT_EQ(count(QStringLiteral("SELECT haschild FROM booklb WHERE id = 18")), 1);

    // A node with children cannot go; the root can be neither renamed nor deleted.
    w.TBtnDelete->click();
    w.TreeView1->setCurrentItem(w.TreeView1->root());
    w.TBtnModify->click();
    w.TBtnDelete->click();
    EXPECT_EQ(takeMessages(), QStringList({"准备删除的图书分类下还有子分类，不能被删除！",
                                           "【书籍分类表】为系统默认，不能被修改！",
                                           "【书籍分类表】为系统默认，不能被删除！"}));

    // Renaming rewrites the books with exactly that pair.
    w.TreeView1->setCurrentItem(w.TreeView1->findNode(QStringLiteral("TP3-计算机")));
    onModal = [](QDialog* d) {
        auto* dlg = qobject_cast<Tfrmsetbooklb_add*>(d);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改图书分类"));
        EXPECT_EQ(dlg->Edtflh->text(), QStringLiteral("TP3"));
        dlg->Edtflmc->setText(QStringLiteral("计算机技术"));
        dlg->BtnSaveClick();
    };
    w.TBtnModify->click();
    EXPECT_TRUE(w.TreeView1->findNode(QStringLiteral("TP3-计算机技术")));
    // B1 with TP3 is changed, while B2 with TP31 keeps the old name.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE tslb = '计算机技术'")), 1);

    // Deleting both children clears the parent's mark.
    for (const char* node : {"TP3-计算机技术", "TQ-化工"}) {
        w.TreeView1->setCurrentItem(w.TreeView1->findNode(QString::fromUtf8(node)));
        w.TBtnDelete->click();
    }
    EXPECT_EQ(t->childCount(), 0);
    // The mark falls back to 0 with the last child, and 22 rows are the categories there were
    // before the two additions.
    EXPECT_EQ(count(QStringLiteral("SELECT haschild FROM booklb WHERE id = 18")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM booklb")), 22);
}

// A category of many books takes seconds to rename in each: the books are
// rewritten on another thread under the dialog's bar while the windows paint
// and take no click; a failure in the last table leaves every copy as it was.
TEST_F(CategoryEditorTest, RenameRunsOffTheInterfaceThreadAndAFailureChangesNothing)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, flh, tslb) VALUES ('TS000001', 'TP3', '计算机'), ('TS000002', 'TP3', '计算机')"));
    exec(QStringLiteral("INSERT INTO qikan (qkbh, flh, flmc) VALUES ('QK0001', 'TP3', '计算机')"));
    exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid) VALUES (23, 'TP3', '计算机', 18)"));
    exec(QStringLiteral("UPDATE booklb SET haschild = 1 WHERE id = 18"));
    // Joins the name from booklb, both books and qikan into one string, so a single comparison
    // shows whether the copies agree. Unchanged it reads 计算机/计算机,计算机/计算机.
    const QString copies = QStringLiteral("select (select group_concat(flmc) from booklb where flh = 'TP3') || '/' ||"
                                          " (select group_concat(tslb) from book) || '/' || (select group_concat(flmc) from qikan)");
    Tfrmsetbooklb w;
    w.show();
    QApplication::processEvents();
    // The failing round comes first because it leaves the old name in place, which the second
    // round needs to find its node.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failing" : "done");
        messages.clear();
        // A temporary trigger fires just for the connection that created it, so the rename has to
        // write through this one to meet the refusal.
        if (fails)
            exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.qikan BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QTreeWidgetItem* parent = w.TreeView1->findNode(QStringLiteral("T-工业技术"));
        ASSERT_TRUE(parent);
        // Children are loaded on expansion, so TP3 cannot be found before its parent is opened.
        parent->setExpanded(true);
        QTreeWidgetItem* node = w.TreeView1->findNode(QStringLiteral("TP3-计算机"));
        ASSERT_TRUE(node);
        w.TreeView1->setCurrentItem(node);
        QPushButton elsewhere(QStringLiteral("图书资料管理")); // stands for the main window's menus
        elsewhere.show();
        zorvik_test::MidWork seen;
        onModal = [&](QDialog* d) {
            auto* dlg = qobject_cast<Tfrmsetbooklb_add*>(d);
            ASSERT_TRUE(dlg);
            dlg->Edtflmc->setText(QStringLiteral("计算机技术"));
            // The watch must exist before the save starts and ends with the callback, so it
            // observes the engine during the rename.
            zorvik_test::EngineWatch watch(dm().FDCon1.handle(), zorvik_test::lookAtWork(QStringLiteral("WorkBar"), seen, &elsewhere));
            dlg->BtnSaveClick();
            if (dlg->isVisible())
                d->reject();
        };
        w.TBtnModify->click();
        // Without at least one look, the checks on the bar and on clicks elsewhere would pass for
        // a rename that was never observed.
        EXPECT_GT(seen.looks, 0);
        EXPECT_FALSE(seen.bar.contains(-1));
        EXPECT_TRUE(seen.hourglass);
        EXPECT_EQ(seen.clicksElsewhere, 0);
        // Neither outcome may leave the transaction open; after the failure it has been rolled
        // back, which restores the tables already rewritten.
        EXPECT_FALSE(dm().FDCon1.inTransaction());
        if (fails) {
            EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("refused")));
            EXPECT_EQ(scalar(copies).toString(), QStringLiteral("计算机/计算机,计算机/计算机"));
            EXPECT_TRUE(w.TreeView1->findNode(QStringLiteral("TP3-计算机")));
            // The trigger would otherwise refuse the second round as well.
            exec(QStringLiteral("DROP TRIGGER temp.refuse"));
        } else {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(scalar(copies).toString(), QStringLiteral("计算机技术/计算机技术,计算机技术/计算机技术"));
            EXPECT_TRUE(w.TreeView1->findNode(QStringLiteral("TP3-计算机技术")));
        }
    }
}

TEST_F(CategoryEditorTest, PickWritesIntoTheBookEditor)
{
    bookEditorCategoryTarget() = this;
    BooklbForBookEdit = true;
    {
        Tfrmsetbooklb w;
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.TBtnSelect->isEnabled());
        w.TBtnSelect->click(); // the root is selected
        EXPECT_EQ(takeMessages(), QStringList({"【书籍分类表】为系统默认分类，不能被选择！"}));
        w.TreeView1->setCurrentItem(w.TreeView1->findNode(QStringLiteral("I-文学")));
        w.TBtnSelect->click();
        // A valid pick closes the window, whereas the refused root left it open for another
        // choice.
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(picked, QStringLiteral("I|文学"));
    EXPECT_FALSE(BooklbForBookEdit);
    // The target points at this fixture, so it is cleared before the fixture is destroyed.
    bookEditorCategoryTarget() = nullptr;

    // An empty table leaves the root alone and says so.
    exec(QStringLiteral("DELETE FROM booklb"));
    // The first window reset the flag, so it is set again to have the button enabled.
    BooklbForBookEdit = true;
    Tfrmsetbooklb w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 1);
    w.TBtnSelect->click();
    w.TBtnModify->click();
    // The root is still there, yet the texts differ from its usual refusals: the empty table is
    // reported before the root is considered.
    EXPECT_EQ(takeMessages(), QStringList({"没有要选择的图书分类！", "没有要修改的图书分类数据！"}));
}

} // namespace
