/*
 * Runs the report designer on copies of the shipped templates and compares the outcome with
 * templates parsed from the files. Edits go in through the designer's methods, its panel widgets,
 * or key and mouse events sent straight to its view, and are read back from the current template,
 * the undo stack or the saved file. Messages and modal dialogs are caught by hooks, so nothing
 * waits for a user: a test sets the answer or the dialog handler before the step that needs it. A
 * saved template is also laid out for print, and the design action is tried with and without its
 * file and right.
 */
#include "shared/ui/ReportDesigner.h"

#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportDesignModel.h"
#include "shared/report/ReportFiles.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"
#include "support/Fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QUndoStack>
#include <functional>
#include <optional>

using namespace zorvik;

namespace {

// A file that cannot be opened gives the same empty array as an empty file; nothing is reported
// here.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A rectangle with its edges kept to 0.01 mm, as the designer keeps them.
QRectF roundedMm(const QRectF& r)
{
    // Rounding the edges is not the same as rounding the size: from 1.004 to 37.096 the edges
    // become 1.00 and 37.10, so the width is 36.10, while the width 36.092 by itself would round
    // to 36.09.
    return QRectF(QPointF(roundMm(r.left()), roundMm(r.top())), QPointF(roundMm(r.right()), roundMm(r.bottom())));
}

// The events go directly to the widget and are handled before the call returns, so neither the
// focus nor an active window is needed.
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &release);
}

// The point is in the widget's own coordinates. The last argument is the state of the buttons
// after the event: left for a press or a drag, none for the release.
void mouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A failed parse marks the test as failed but does not stop it; the caller then goes on with
// whatever the template holds.
ReportTemplate parsed(const QByteArray& bytes)
{
    ReportTemplate t;
    QString err;
    EXPECT_TRUE(ReportTemplate::parse(bytes, &t, &err)) << err.toStdString();
    return t;
}

class ReportDesignerTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The answer is read at the time of each message, so a test can change it between two
        // steps.
        setMessageHook([this](const MessageRecord& m) {
            messages.push_back(m);
            return answer;
        });
        // Stands in for the user of a modal dialog. The test's handler runs first; accept() hides
        // the dialog, so the visibility check leaves that result alone, and a dialog still open
        // afterwards is rejected.
        setModalHook([this](QDialog* d) {
            opened << d->objectName();
            if (onModal)
                onModal(d);
            if (d->isVisible())
                d->done(QDialog::Rejected);
        });
        // The tests save over and delete templates, so they work on copies in the fixture's folder
        // and the source data stays as it is.
        const QDir source(zorvik_test::sourcePath(QStringLiteral("data/report")));
        QDir(folder()).mkpath(QStringLiteral("report"));
        for (const QString& f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(f), QDir(folder()).filePath(QStringLiteral("report/") + f)));
    }
    void TearDown() override
    {
        // Both hooks capture this fixture and must be gone before it is.
        setMessageHook({});
        setModalHook({});
        Fixture::TearDown();
    }

    // A designer on a copy of the shipped template.
    std::unique_ptr<ReportDesigner> open(const QString& name)
    {
        auto d = std::make_unique<ReportDesigner>(reportPath(name));
        QString err;
        EXPECT_TRUE(d->load(&err)) << err.toStdString();
        return d;
    }

    // Three rows whose titles derive from their numbers, such as 书B0002, so a printed text can be
    // traced to its row.
    void addBooks()
    {
        for (const QString& n : {QStringLiteral("B0001"), QStringLiteral("B0002"), QStringLiteral("B0003")})
            exec(QStringLiteral("insert into book (tsbh, tsmc, flh, tsjg, zt) values (:n, :m, 'I247', 12.5, '在馆')"),
                 {{QStringLiteral("n"), n}, {QStringLiteral("m"), QStringLiteral("书") + n}});
    }

    std::vector<MessageRecord> messages;
    // What each message box returns to the code that asked.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Object names of the modal dialogs in the order they were opened.
    QStringList opened;
    // What to do in a modal dialog; when unset, the dialog is just recorded and rejected.
    std::function<void(QDialog*)> onModal;
};

// The book list's edits of the issue: a move, a new text, an added object and
// a deleted one, saved and read back.
TEST_F(ReportDesignerTest, ChangedTemplateSavedAndReopenedIsExactlyTheChange)
{
    // Parsed before the first edit, as the save below overwrites this file.
    ReportTemplate expected = parsed(readFile(reportPath(QStringLiteral("book"))));
    auto d = open(QStringLiteral("book"));

    const DesignPath title = d->findObject(QStringLiteral("Meo_title"));
    // A negative band means that no object has this name.
    ASSERT_GE(title.band, 0);
    d->selectObject(title.band, title.object);
    d->moveSelection(3, 2);
    auto* text = d->findChild<QLineEdit*>(QStringLiteral("EdtText"));
    ASSERT_NE(text, nullptr);
    text->setText(QStringLiteral("馆藏图书清单"));
    // setText() does not emit editingFinished by itself, and the panel takes a typed text on that
    // signal.
    emit text->editingFinished();

    // The index is looked up in the expected template but used in the designer too. That works
    // because both come from the same file and none of these edits adds, removes or reorders a
    // band.
    const int summary = int(std::find_if(expected.bands.begin(), expected.bands.end(),
                                         [](const ReportBand& b) { return b.kind == BandKind::Summary; })
                            - expected.bands.begin());
    d->selectBand(summary);
    // No position is given, so the field lands in the selected band's top left corner with the
    // default size, 30 x 6, as set in the expected object below.
    d->insertField(QStringLiteral("cbs"));
    const int footer = int(std::find_if(expected.bands.begin(), expected.bands.end(),
                                        [](const ReportBand& b) { return b.kind == BandKind::PageFooter; })
                           - expected.bands.begin());
    d->selectObject(footer, 0); // the rule above the page number
    d->deleteSelection();
    EXPECT_TRUE(d->isModified());
    ASSERT_TRUE(d->save());
    EXPECT_FALSE(d->isModified());

    // The same four edits made by hand on the parsed template. Comparing whole templates then also
    // shows a change to anything the edits should have left alone.
    ReportObject* t = expected.findObject(QStringLiteral("Meo_title"));
    t->rect.translate(3, 2);
    t->text = QStringLiteral("馆藏图书清单");
    ReportObject added;
    added.name = QStringLiteral("Memo1");
    added.rect = QRectF(0, 0, 30, 6);
    added.text = QStringLiteral("[frxDBDataset1.\"cbs\"]");
    expected.bands[summary].objects.append(added);
    expected.bands[footer].objects.removeAt(0);

    // The result is compared three ways: the file as written, the template the designer still
    // holds, and the file as loaded by a new designer.
    const ReportTemplate reread = parsed(readFile(reportPath(QStringLiteral("book"))));
    EXPECT_TRUE(sameTemplate(reread, expected));
    EXPECT_TRUE(sameTemplate(reread, d->currentTemplate()));
    auto again = open(QStringLiteral("book"));
    EXPECT_TRUE(sameTemplate(again->currentTemplate(), expected));

    // The next print lays out the saved template.
    ReportDataset rows;
    // The row below must have a value for each of these ten columns in this order; those the test
    // does not look at are empty strings.
    rows.columns = QStringLiteral("tsbh cbs tsjg tsmc isbn yzz flh cfsj djrq zt").split(u' ');
    rows.rows = {{QStringLiteral("B1"), QStringLiteral("中华书局"), 12.5, QStringLiteral("书"), QString(), QString(),
                  QString(), QString(), QString(), QString()}};
    PreparedReport report;
    QString err;
    ASSERT_TRUE(prepareReportFile(QStringLiteral("book"), rows, {}, &report, &err)) << err.toStdString();
    const QVector<PreparedObject> printedTitle = report.named(QStringLiteral("Meo_title"));
    ASSERT_EQ(printedTitle.size(), 1);
    EXPECT_EQ(printedTitle.first().text, QStringLiteral("馆藏图书清单"));
    // Printed positions count from the corner of the page, so the move by 3 and 2 appears on top
    // of the margins.
    EXPECT_DOUBLE_EQ(printedTitle.first().rect.x(), expected.marginLeft + 3);
    EXPECT_DOUBLE_EQ(printedTitle.first().rect.y(), expected.marginTop + 2);
    const QVector<PreparedObject> publisher = report.named(QStringLiteral("Memo1"));
    ASSERT_EQ(publisher.size(), 1);
    EXPECT_EQ(publisher.first().text, QStringLiteral("中华书局"));
    // With the footer's rule deleted, no line is left on the first page.
    EXPECT_TRUE(report.objects(0, ObjectKind::Line).isEmpty());
}

// Saving without a change writes the same template for every shipped file;
// a file once written by the designer is written again byte for byte.
TEST_F(ReportDesignerTest, UnchangedSaveKeepsEveryTemplate)
{
    const QStringList names = QDir(folder() + QStringLiteral("/report")).entryList({QStringLiteral("*.fr3")}, QDir::Files);
    // Guards the loop: with an empty or partial copy of the folder it would pass while checking
    // little or nothing.
    ASSERT_EQ(names.size(), 33);
    for (const QString& file : names) {
        SCOPED_TRACE(file.toStdString());
        // Read before the save, which writes to the same path.
        const QByteArray original = readFile(reportPath(file));
        auto d = open(file);
        ASSERT_TRUE(d->save());
        const QByteArray first = readFile(reportPath(file));
        EXPECT_TRUE(sameTemplate(parsed(first), parsed(original)));
        EXPECT_EQ(first, original); // the shipped files are written as the designer writes them
        auto d2 = open(file);
        ASSERT_TRUE(d2->save());
        EXPECT_EQ(readFile(reportPath(file)), first);
    }
}

TEST_F(ReportDesignerTest, UndoAndRedoOfAMove)
{
    auto d = open(QStringLiteral("book_barcode"));
    const DesignPath barcode = d->findObject(QStringLiteral("BarCode1"));
    d->selectObject(barcode.band, barcode.object);
    // Copied by value, because the move changes the rectangle inside the template.
    const QRectF before = d->currentTemplate().findObject(QStringLiteral("BarCode1"))->rect;
    d->moveSelection(2, -1);
    const QRectF after = before.translated(2, -1);
    EXPECT_EQ(d->currentTemplate().findObject(QStringLiteral("BarCode1"))->rect, after);
    d->undoStack()->undo();
    EXPECT_EQ(d->currentTemplate().findObject(QStringLiteral("BarCode1"))->rect, before);
    // Undoing back to the loaded state counts as unmodified, so closing now would have nothing to
    // ask about.
    EXPECT_FALSE(d->isModified());
    d->undoStack()->redo();
    EXPECT_EQ(d->currentTemplate().findObject(QStringLiteral("BarCode1"))->rect, after);
    // Redo leaves the moved object selected.
    EXPECT_EQ(d->selection(), DesignSelection({barcode}));
}

// Arrows move by 1 mm, Shift+arrows resize, Delete deletes; each an undo step.
TEST_F(ReportDesignerTest, KeyboardMovesResizesAndDeletes)
{
    auto d = open(QStringLiteral("book_bq1"));
    d->show();
    auto* view = d->findChild<QGraphicsView*>(QStringLiteral("DesignView"));
    ASSERT_NE(view, nullptr);
    d->selectObject(0, 2); // the class number
    const QRectF r = d->currentTemplate().bands[0].objects[2].rect;
    const int before = int(d->currentTemplate().bands[0].objects.size());
    // The steps add up, each starting from the result of the one before. From 1,1 with size 36.1 x
    // 9, Right gives x 2, Down gives y 2, Shift+Left narrows it to 35.1 and Shift+Down makes it 10
    // high, the top left corner staying at 2,2.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRectF expected;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, r.translated(1, 0)},
        {Qt::Key_Down, Qt::NoModifier, r.translated(1, 1)},
        {Qt::Key_Left, Qt::ShiftModifier, QRectF(r.x() + 1, r.y() + 1, r.width() - 1, r.height())},
        {Qt::Key_Down, Qt::ShiftModifier, QRectF(r.x() + 1, r.y() + 1, r.width() - 1, r.height() + 1)},
    };
    for (const Case& c : cases) {
        key(view, c.key, c.mods);
        // The designer rounds the edges, so the expected sums are rounded the same way; otherwise
        // a tiny binary difference would fail the exact comparison.
        EXPECT_EQ(d->currentTemplate().bands[0].objects[2].rect, roundedMm(c.expected));
    }
    EXPECT_EQ(d->undoStack()->count(), 4);
    key(view, Qt::Key_Delete);
    EXPECT_EQ(d->currentTemplate().bands[0].objects.size(), before - 1);
    d->undoStack()->undo();
    EXPECT_EQ(d->currentTemplate().bands[0].objects.size(), before);
}

// A drag with the mouse lands on the 1 mm grid.
TEST_F(ReportDesignerTest, MouseDragSnapsToWholeMillimetres)
{
    auto d = open(QStringLiteral("book_bq1"));
    d->resize(1200, 800);
    d->show();
    // The view needs its final size before scene points are mapped to pixels, or the events would
    // miss the object.
    QApplication::processEvents();
    auto* view = d->findChild<QGraphicsView*>(QStringLiteral("DesignView"));
    const QRectF r = d->currentTemplate().bands[0].objects[2].rect; // 1,1 36.1x9
    // Scene units are millimetres, so a place in a band is the band's origin plus the object's own
    // coordinates.
    const QPointF start = d->bandOrigin(0) + r.center();
    // Not a whole number on purpose: from 1,1 the drag leads to 6.4,4.3, which must then land on
    // whole values. Mapping to pixels shifts the points a little as well, hence the tolerance of 1
    // mm below.
    const QPointF end = start + QPointF(5.4, 3.3);
    QWidget* vp = view->viewport();
    mouse(vp, QEvent::MouseButtonPress, view->mapFromScene(start), Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, view->mapFromScene(start + QPointF(2, 1)), Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, view->mapFromScene(end), Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, view->mapFromScene(end), Qt::NoButton);
    const QRectF moved = d->currentTemplate().bands[0].objects[2].rect;
    EXPECT_EQ(moved.size(), r.size());
    EXPECT_EQ(moved.x(), std::round(moved.x()));
    EXPECT_EQ(moved.y(), std::round(moved.y()));
    EXPECT_NEAR(moved.x(), r.x() + 5.4, 1.0);
    EXPECT_NEAR(moved.y(), r.y() + 3.3, 1.0);
    // The press, both moves and the release together make a single undo step.
    EXPECT_EQ(d->undoStack()->count(), 1);

    // The bottom-right handle of the selected object resizes it on the grid.
    d->selectObject(0, 2);
    // Taken from the moved rectangle, since the handle has gone along with the object.
    const QPointF corner = d->bandOrigin(0) + moved.bottomRight();
    const QPointF to = corner + QPointF(-6.3, 2.2);
    mouse(vp, QEvent::MouseButtonPress, view->mapFromScene(corner), Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, view->mapFromScene(to), Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, view->mapFromScene(to), Qt::NoButton);
    const QRectF resized = d->currentTemplate().bands[0].objects[2].rect;
    EXPECT_EQ(resized.topLeft(), moved.topLeft());
    // The edge lands on the grid, not the width. With the object at x 6, the right edge at 42.1 is
    // dragged to about 35.8 and can end at 36, which makes the width 30.
    EXPECT_EQ(resized.right(), std::round(resized.right()));
    EXPECT_NEAR(resized.right(), moved.right() - 6.3, 1.0);
    EXPECT_NEAR(resized.bottom(), moved.bottom() + 2.2, 1.0);
    EXPECT_EQ(d->undoStack()->count(), 2);

    // The band's lower edge is dragged to a whole millimetre.
    const double height = d->currentTemplate().bands[0].height;
    // At 150 mm the press is far to the right of the resized object, so it takes the band's edge
    // and not that object's handle.
    const QPointF edge = d->bandOrigin(0) + QPointF(150, height);
    const QPointF lower = edge + QPointF(0, 4.4);
    mouse(vp, QEvent::MouseButtonPress, view->mapFromScene(edge), Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, view->mapFromScene(lower), Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, view->mapFromScene(lower), Qt::NoButton);
    const double newHeight = d->currentTemplate().bands[0].height;
    EXPECT_EQ(newHeight, std::round(newHeight));
    EXPECT_NEAR(newHeight, height + 4.4, 1.0);
    // An object index of -1 stands for the band itself; dragging its edge has selected it.
    EXPECT_EQ(d->selection(), DesignSelection({{0, -1}}));
    d->undoStack()->undo();
    EXPECT_EQ(d->currentTemplate().bands[0].height, height);
}

// Bands: added in their place on the page, resized, removed; page setup.
TEST_F(ReportDesignerTest, BandsAndPageSetup)
{
    auto d = open(QStringLiteral("book"));
    const int bands = int(d->currentTemplate().bands.size());
    d->addBand(BandKind::PageHeader);
    ASSERT_EQ(d->currentTemplate().bands.size(), bands + 1);
    // The new band goes to its place on the page, here the second, and not to the end of the list.
    EXPECT_EQ(d->currentTemplate().bands[1].kind, BandKind::PageHeader);
    EXPECT_EQ(d->selection(), DesignSelection({{1, -1}}));
    // A second page header is refused with a message, and the number of bands stays the same.
    d->addBand(BandKind::PageHeader);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, QStringLiteral("报表中已经有“页眉”栏！"));
    d->setBandHeight(1, 12.3);
    EXPECT_EQ(d->currentTemplate().bands[1].height, 12.3);
    d->removeBand(1); // empty: no question
    EXPECT_EQ(d->currentTemplate().bands.size(), bands);
    // A band with objects is removed only after a Yes. The count goes from n + 1 to n with the
    // empty band, stays n on No and becomes n - 1 on Yes.
    answer = QMessageBox::No;
    d->removeBand(0);
    EXPECT_EQ(d->currentTemplate().bands.size(), bands);
    answer = QMessageBox::Yes;
    d->removeBand(0);
    EXPECT_EQ(d->currentTemplate().bands.size(), bands - 1);

    onModal = [](QDialog* dialog) {
        // A failed ASSERT leaves only this handler, not the test; the dialog is then rejected by
        // the hook.
        ASSERT_EQ(dialog->objectName(), QStringLiteral("ReportPageSetup"));
        dialog->findChild<QComboBox*>(QStringLiteral("CmbPaper"))->setCurrentIndex(2); // A5
        dialog->findChild<QComboBox*>(QStringLiteral("CmbOrientation"))->setCurrentIndex(0);
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("SpinMarginLeft"))->setValue(15);
        dialog->accept();
    };
    d->pageSetup();
    const ReportTemplate& t = d->currentTemplate();
    // A5 upright is 148 x 210. Only the left margin was set in the dialog, so the top one must
    // stay at 10.
    EXPECT_EQ(t.pageWidth, 148);
    EXPECT_EQ(t.pageHeight, 210);
    EXPECT_FALSE(t.landscape);
    EXPECT_EQ(t.marginLeft, 15);
    EXPECT_EQ(t.marginTop, 10);
}

// The field list offers the window's query columns; a field dropped or
// double-clicked becomes a text object showing it.
TEST_F(ReportDesignerTest, FieldsOfTheWindowsRowsAreInsertedAsText)
{
    QueryModel model(&dm().FDCon1);
    model.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    auto d = open(QStringLiteral("book_bq1"));
    // The rows given for the preview also supply the field list with their column names.
    d->setPreviewRows(PrintRequest::grid(QStringLiteral("book_bq1"), &model, {}, QString()));
    EXPECT_TRUE(d->fieldNames().contains(QStringLiteral("tsmc")));
    EXPECT_TRUE(d->fieldNames().contains(QStringLiteral("flh")));
    auto* list = d->findChild<QListWidget*>(QStringLiteral("ListFields"));
    ASSERT_EQ(list->count(), d->fieldNames().size());

    // The drop point is rounded to the grid: 4.4 becomes 4 and 12.6 becomes 13.
    const QPointF at = d->bandOrigin(0) + QPointF(4.4, 12.6);
    d->insertFieldAt(QStringLiteral("tsmc"), at);
    // A reference into the template, so it is checked before the inserts below change the list it
    // points into.
    const ReportObject& o = d->currentTemplate().bands[0].objects.last();
    EXPECT_EQ(o.kind, ObjectKind::Text);
    EXPECT_EQ(o.text, QStringLiteral("[frxDBDataset1.\"tsmc\"]"));
    EXPECT_EQ(o.rect.topLeft(), QPointF(4, 13));
    EXPECT_EQ(o.name, QStringLiteral("Memo1"));

    // Inserting each other kind of object into the selected band.
    for (ObjectKind kind : {ObjectKind::Barcode, ObjectKind::Picture, ObjectKind::Line, ObjectKind::Text}) {
        d->insertObject(kind);
        EXPECT_EQ(d->currentTemplate().bands[0].objects.last().kind, kind);
    }
    // Numbers are counted by kind of name: the barcode, picture and line in between used up no
    // Memo number, so the second text is Memo2.
    EXPECT_EQ(d->currentTemplate().bands[0].objects.last().name, QStringLiteral("Memo2"));
}

// The property panel edits the selected object, each edit one undo step.
TEST_F(ReportDesignerTest, PropertyPanelEditsTheSelectedObject)
{
    auto d = open(QStringLiteral("book_barcode"));
    const DesignPath barcode = d->findObject(QStringLiteral("BarCode1"));
    d->selectObject(barcode.band, barcode.object);
    // The combo box and the spin box take effect as soon as their value is set; the name field
    // needs its editingFinished signal.
    d->findChild<QComboBox*>(QStringLiteral("CmbSymbology"))->setCurrentIndex(1);
    auto* x = d->findChild<QDoubleSpinBox*>(QStringLiteral("SpinX"));
    x->setValue(7.25);
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("EdtName"));
    // This name belongs to another object of the template, so it must be refused.
    name->setText(QStringLiteral("Meo_tsgname"));
    emit name->editingFinished();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, QStringLiteral("对象名“Meo_tsgname”已被使用！"));
    // Still found under its old name, which shows that the refused rename changed nothing. It left
    // no undo step either: the two counted below are the symbology and the position.
    const ReportObject* o = d->currentTemplate().findObject(QStringLiteral("BarCode1"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->symbology, QStringLiteral("code39"));
    EXPECT_EQ(o->rect.x(), 7.25);
    EXPECT_EQ(d->undoStack()->count(), 2);

    // The tree shows the band and its objects and selects what is clicked.
    auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("TreeObjects"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* band = tree->topLevelItem(0);
    EXPECT_EQ(band->text(0), QStringLiteral("主数据"));
    // Children stand in the order of the band's objects, so child 1 is object 1 and selecting it
    // gives 0,1.
    ASSERT_EQ(band->childCount(), 3);
    EXPECT_EQ(band->child(1)->text(0), QStringLiteral("Meo_tsgname"));
    tree->setCurrentItem(band->child(1));
    EXPECT_EQ(d->selection(), DesignSelection({{0, 1}}));
    EXPECT_EQ(name->text(), QStringLiteral("Meo_tsgname"));
}

// The preview lays the unsaved template out over the window's rows.
TEST_F(ReportDesignerTest, PreviewPrintsTheWindowsRows)
{
    addBooks();
    QueryModel model(&dm().FDCon1);
    model.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    PrintRequest rows = PrintRequest::grid(QStringLiteral("book"), &model, {}, QString());
    // Printed in front of the number of rows; the three books of addBooks() make it end in 3.
    rows.countPrefix = QStringLiteral("  共打印记录数：");
    auto d = open(QStringLiteral("book"));
    d->setPreviewRows(rows);
    const DesignPath title = d->findObject(QStringLiteral("Meo_title"));
    d->selectObject(title.band, title.object);
    auto* text = d->findChild<QLineEdit*>(QStringLiteral("EdtText"));
    text->setText(QStringLiteral("试印"));
    emit text->editingFinished();
    // Stays empty if no preview opens, which the check after the call tells apart from an empty
    // report.
    std::optional<PreparedReport> shown;
    // The report is copied while the dialog is open, as the dialog need not exist once preview()
    // has returned.
    onModal = [&](QDialog* dialog) {
        if (auto* p = qobject_cast<ReportPreview*>(dialog))
            shown = p->report();
    };
    d->preview();
    ASSERT_TRUE(shown.has_value());
    const QStringList texts = shown->texts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("试印")));
    EXPECT_TRUE(texts.contains(QStringLiteral("书B0002")));
    EXPECT_TRUE(texts.contains(QStringLiteral("  共打印记录数：3")));
    // Previewing does not save.
    EXPECT_NE(parsed(readFile(reportPath(QStringLiteral("book")))).findObject(QStringLiteral("Meo_title"))->text,
              QStringLiteral("试印"));
}

// Closing with changes asks; Cancel keeps the designer open, No discards.
TEST_F(ReportDesignerTest, ClosingWithChangesAsks)
{
    // Kept to show at the end that neither the cancelled nor the discarded close wrote the file.
    const QByteArray original = readFile(reportPath(QStringLiteral("book_bq2")));
    auto d = open(QStringLiteral("book_bq2"));
    d->show();
    d->selectObject(0, 0);
    d->moveSelection(1, 0);
    answer = QMessageBox::Cancel;
    // close() returns false when the window refuses to close; the change is kept, so the second
    // close asks again.
    EXPECT_FALSE(d->close());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, QStringLiteral("报表已修改，是否保存？"));
    answer = QMessageBox::No;
    EXPECT_TRUE(d->close());
    EXPECT_EQ(readFile(reportPath(QStringLiteral("book_bq2"))), original);
}

// A value still being typed in the panel is taken when the toolbar saves.
TEST_F(ReportDesignerTest, ValueBeingTypedIsSaved)
{
    auto d = open(QStringLiteral("book_bq3"));
    d->show();
    d->activateWindow();
    QApplication::processEvents();
    d->selectObject(0, 2);
    auto* text = d->findChild<QLineEdit*>(QStringLiteral("EdtText"));
    text->setFocus();
    QApplication::processEvents();
    // Without the focus in the field there would be no edit in progress, and the test would prove
    // nothing.
    ASSERT_EQ(QApplication::focusWidget(), text);
    // No editingFinished this time: the value is only typed. Triggering the action does not move
    // the focus as a click elsewhere might, so the save has to fetch the value itself.
    text->setText(QStringLiteral("[frxDBDataset1.\"cbs\"]"));
    d->findChild<QAction*>(QStringLiteral("ActSave"))->trigger();
    EXPECT_EQ(parsed(readFile(reportPath(QStringLiteral("book_bq3")))).bands[0].objects[2].text,
              QStringLiteral("[frxDBDataset1.\"cbs\"]"));
}

// The design action: the template file first, then the right, then the
// designer.
TEST_F(ReportDesignerTest, DesignActionChecksTheFileBeforeTheRight)
{
    const QString right = QStringLiteral("sjgl_bookmanage_reportdesigner");
    // Has neither rows nor columns; the design action opens the designer without them.
    QStandardItemModel rows;
    const PrintRequest book = PrintRequest::grid(QStringLiteral("book"), &rows, {}, QString());
    // The case with neither file nor right shows the order of the checks: its message is about the
    // file. A right of -1 stands for NULL in the database and is refused like 0.
    struct Case {
        const char* what;
        bool fileThere;
        int rightValue;
        QString message;
        QString title;
        QMessageBox::Icon icon;
        bool designerOpens;
    } cases[] = {
        {"file and right", true, 1, QString(), QString(), QMessageBox::NoIcon, true},
        {"no right", true, 0, QStringLiteral("对不起，您没有这个权限！"), QStringLiteral("提示"), QMessageBox::Information,
         false},
        {"right NULL", true, -1, QStringLiteral("对不起，您没有这个权限！"), QStringLiteral("提示"),
         QMessageBox::Information, false},
        {"no file, no right", false, 0, QStringLiteral("找不到报表文件“book.fr3”，重新安装软件可能会解决问题。"),
         QStringLiteral("报表文件丢失"), QMessageBox::Warning, false},
        {"no file, with right", false, 1, QStringLiteral("找不到报表文件“book.fr3”，重新安装软件可能会解决问题。"),
         QStringLiteral("报表文件丢失"), QMessageBox::Warning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        opened.clear();
        // The file is not put back, so the cases without it must come after those that need it.
        if (!c.fileThere)
            QFile::remove(reportPath(QStringLiteral("book")));
        // A column name cannot be a bound parameter, so it is put into the statement's text; the
        // values are bound.
        exec(QStringLiteral("update pass set %1 = :v where czy = :czy").arg(right),
             {{QStringLiteral("v"), c.rightValue < 0 ? QVariant() : QVariant(c.rightValue)},
              {QStringLiteral("czy"), QStringLiteral("系统管理员")}});
        EXPECT_EQ(designReport(nullptr, book, right), c.designerOpens);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages.front().text, c.message);
            EXPECT_EQ(messages.front().title, c.title);
            EXPECT_EQ(messages.front().icon, c.icon);
        }
        // The designer itself runs as a modal dialog, so the hook records and closes it. Comparing
        // the whole list also rules out any other dialog.
        EXPECT_EQ(opened, c.designerOpens ? QStringList{QStringLiteral("ReportDesigner")} : QStringList());
    }
}

} // namespace
