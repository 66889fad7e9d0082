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

// A card typed after what a field held is found at its end, the whole number
// and never a shorter number inside it, exactly as stored.
TEST_F(NumberKindsTest, AReaderNumberIsFoundAtTheEndOfATextExactly)
{
    const struct {
        const char* text;
        const char* found;
    } cases[] = {
        {"20230002", "20230002"},      {"5020230002", "20230002"}, {"1.7020230002", "20230002"},
        {"DZ0009DZ0010", "DZ0010"},   {"N1DZ0010", "DZ0010"},     {"10002", "0002"},
        {"DZ0010 ", ""},              {"dz0010", ""},             {"DZ00100", ""},
        {"20230003", ""},             {"", ""},                   {"LS", ""},
        {"12", ""},                   {"1%2", "%2"},              {"DZ001", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readerNumberAtEnd(DM->FDCon1, QString::fromUtf8(c.text)), QString::fromUtf8(c.found)) << c.text;
}

} // namespace
