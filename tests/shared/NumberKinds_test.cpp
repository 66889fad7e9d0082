#include "shared/NumberKinds.h"
#include "shared/TDM.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

class NumberKindsTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm) VALUES ('DZ0010', '李四', 'LS'), ('20230002', '钱二', 'QE'),"
                            " ('0002', '周五', 'ZW'), ('%2', '百分', 'BF')"));
    }
};

// A reader's number is found only whole, exactly as stored: never a number
// at the end of a longer text, nor one differing in case or blanks.
TEST_F(NumberKindsTest, AReaderNumberIsFoundOnlyWhole)
{
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"20230002", true},  {"5020230002", false}, {"1.7020230002", false}, {"N1DZ0010", false}, {"DZ0010", true},
        {"0002", true},      {"10002", false},      {"2", false},           {"DZ0010 ", false}, {"dz0010", false},
        {"DZ00100", false},  {"", false},           {"LS", false},          {"%2", true},       {"1%2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReaderNumber(DM->FDCon1, QString::fromUtf8(c.text)), c.found) << c.text;
}

} // namespace
