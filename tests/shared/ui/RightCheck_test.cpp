/*
 * Checks that checkRight lets an operator through only when the right's column in the operator's
 * pass row holds exactly 1, and that a refusal tells the user. The operator is taken from the
 * global CurrentOperator, so each test sets it before the call. A UiRecorder collects the messages
 * for the checks.
 */
#include "shared/TDM.h"
#include "shared/PasswordCipher.h"
#include "shared/state.h"
#include "shared/ui/RightCheck.h"
#include "support/Fixture.h"
#include "support/ui/UiRecorder.h"

using namespace zorvik;

namespace {

class RightCheckTest : public zorvik_test::Fixture {};

TEST_F(RightCheckTest, OnlyTheValueOneAllows)
{
    exec(QStringLiteral("insert into pass (czy, pwd) values ('检查员', 'x')"));
    struct Case {
        const char* name;
        QString op;
        QVariant value; // stored in sjgl_bookmanage
        bool allowed;
    } cases[] = {
        {"one", QStringLiteral("检查员"), 1, true},
        {"zero", QStringLiteral("检查员"), 0, false},
        {"null", QStringLiteral("检查员"), QVariant(), false},
        {"two", QStringLiteral("检查员"), 2, false},
        {"minus one", QStringLiteral("检查员"), -1, false},
        {"unknown operator", QStringLiteral("无此人"), 1, false},
        {"empty operator", QString(), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row of 检查员 is updated in every case, so for the unknown and the empty operator the
        // right is set to 1 for someone else and still must not count.
        exec(QStringLiteral("update pass set sjgl_bookmanage=:v where czy='检查员'"), {{QStringLiteral("v"), c.value}});
        CurrentOperator = c.op;
        zorvik_test::UiRecorder ui;
        EXPECT_EQ(checkRight(nullptr, QStringLiteral("sjgl_bookmanage")), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(ui.messages.empty());
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, QStringLiteral("对不起，您没有这个权限！"));
            EXPECT_EQ(ui.messages[0].title, QStringLiteral("提示"));
            EXPECT_EQ(ui.messages[0].icon, QMessageBox::Information);
        }
    }
}

TEST_F(RightCheckTest, AColumnThatIsNoRightRefuses)
{
    CurrentOperator = QStringLiteral("系统管理员");
    zorvik_test::UiRecorder ui;
    EXPECT_TRUE(checkRight(nullptr, QStringLiteral("data_backup")));
    EXPECT_FALSE(checkRight(nullptr, QStringLiteral("pwd")));
    // A name that is not a right is refused, be it a real column like pwd or a piece of SQL.
    EXPECT_FALSE(checkRight(nullptr, QStringLiteral("id from pass; --")));
    EXPECT_EQ(ui.messages.size(), 2u);
}

} // namespace
