#include "shared/XmlScanner.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// Hands the data out a few bytes at a time, as an archive may: every token
// then breaks across reads somewhere.
class Trickle : public QBuffer {
public:
    using QBuffer::QBuffer;

protected:
    qint64 readData(char* data, qint64 most) override { return QBuffer::readData(data, std::min<qint64>(most, 3)); }
};

// The tokens as "<name r=…>", "</name>", "'text'", then "end" or "error".
QStringList tokens(QIODevice* device)
{
    XmlScanner x(device);
    QStringList out;
    for (;;) {
        switch (x.next()) {
        case XmlScanner::StartElement: {
            QString t = u'<' + QString::fromUtf8(x.name());
            if (QByteArrayView r; x.attribute("r", &r))
                t += QStringLiteral(" r=") + QString::fromUtf8(r);
            out << t + u'>';
            break;
        }
        case XmlScanner::EndElement:
            out << QStringLiteral("</") + QString::fromUtf8(x.name()) + u'>';
            break;
        case XmlScanner::Characters:
            out << u'\'' + QString::fromUtf8(x.text()) + u'\'';
            break;
        case XmlScanner::EndDocument:
            return out << QStringLiteral("end");
        case XmlScanner::Invalid:
            return out << QStringLiteral("error");
        }
    }
}

TEST(XmlScanner, SameTokensWhateverPiecesTheDataComesIn)
{
    const QByteArray doc = "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n<!-- head -->"
                           "<x:a xmlns:x=\"u\"><b r = 'A&amp;1' s=\"1\"/><?pi data?>"
                           "<c r=\"&#x42;&#50;\">t&lt;1&#x4E66;\r\nx<![CDATA[<&]]>&quot;</c>\r<d></d ></x:a>\n";
    const QStringList expected = {
        "<a>", "<b r=A&1>", "</b>", "<c r=B2>", "'t<1书\nx'", "'<&'", "'\"'", "</c>", "'\n'", "<d>", "</d>", "</a>", "end",
    };
    QBuffer whole;
    whole.setData(doc);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(tokens(&whole), expected);
    Trickle pieces;
    pieces.setData(doc);
    ASSERT_TRUE(pieces.open(QIODevice::ReadOnly));
    EXPECT_EQ(tokens(&pieces), expected);
    // Broken off anywhere, in pieces or not, it ends in an error, never in an end.
    for (qsizetype cut = 1; cut < doc.size() - 1; ++cut) {
        Trickle part;
        part.setData(doc.left(cut));
        ASSERT_TRUE(part.open(QIODevice::ReadOnly));
        EXPECT_EQ(tokens(&part).constLast(), QStringLiteral("error")) << cut;
    }
}

} // namespace
