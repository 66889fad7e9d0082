/*
 * Runs one check over three dialogs, each a table row holding a way to build the window and the
 * object name of its path field. The test sets a path by code, then tries the mouse, the Tab key
 * and typed characters on the field, and the path must still be the one set.
 */
#include "shared/TDM.h"
#include "app/Tfrmdatabackup.h"
#include "app/Tfrmdatarestore.h"
#include "shared/import/ExcelImport.h"
#include "shared/ui/ExcelImportDialog.h"
#include "support/ui/WindowFixture.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace zorvik;

namespace {

// The fields that only show what a file or folder dialog chose.
struct PathWindow {
    const char* name;
    // A function and not a finished window: the table is filled during static initialisation, when
    // no QApplication exists yet and a widget cannot be built.
    std::function<std::unique_ptr<QDialog>()> make;
    const char* field;
};

const PathWindow kWindows[] = {
    {"Backup", [] { return std::make_unique<Tfrmdatabackup>(); }, "BackPathEdt"},
    {"Restore", [] { return std::make_unique<Tfrmdatarestore>(); }, "RestorePathEdt"},
    {"Import", [] { return std::make_unique<ExcelImportDialog>(nullptr, bookImport(), std::function<void()>()); },
     "Edtexcelpath"},
};

void PrintTo(const PathWindow& w, std::ostream* os) { *os << w.name; }

class ChosenPathField : public zorvik_test::WindowFixture, public ::testing::WithParamInterface<PathWindow> {};

TEST_P(ChosenPathField, LooksAndBehavesReadOnly)
{
    const std::unique_ptr<QDialog> w = GetParam().make();
    w->show();
    auto* field = w->findChild<QLineEdit*>(QString::fromLatin1(GetParam().field));
    ASSERT_TRUE(field);
    // Read-only stops the user's edits, not setText, so the path still arrives.
    field->setText(QStringLiteral("/chosen/"));

    EXPECT_TRUE(field->isReadOnly());
    // Not drawn as a field one types into.
    EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window));
    // Neither a click nor the Tab key puts the typing cursor into it.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_NE(w->focusWidget(), field);
    // Focus is checked after each press, because a check only at the end would miss a field that
    // was passed on the way. With nothing focused, the key goes to the window itself.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.get(), Qt::Key_Tab);
        EXPECT_NE(w->focusWidget(), field);
    }
    // The keys are sent straight to the field although it has no focus, so this tests the
    // read-only state on its own.
    QTest::keyClicks(field, QStringLiteral("/typed"));
    EXPECT_EQ(field->text(), QStringLiteral("/chosen/"));
}

INSTANTIATE_TEST_SUITE_P(Windows, ChosenPathField, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
