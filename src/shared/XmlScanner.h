#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>
#include <string>
#include <vector>

class QIODevice;

namespace zorvik {

// A forward-only reader for the large parts of a workbook (a sheet's rows, its
// shared strings): a sheet holds millions of small elements, and
// QXmlStreamReader spent several times what the import itself does on them.
// Elements by local name, attributes, character data with the predefined
// entities and character references resolved, CDATA sections, line ends
// normalised. Tags must nest and the document must end; UTF-8 only, no DTD.
class XmlScanner {
public:
    enum Token { StartElement, EndElement, Characters, EndDocument, Invalid };

    // The longest token (a text, a tag, a comment …) or text read at once,
    // and the deepest nesting: what a file may make the scanner hold is
    // bounded, not what the file declares or inflates to.
    static constexpr qsizetype kMostText = qsizetype(8) << 20;
    static constexpr int kMostDepth = 256;

    explicit XmlScanner(QIODevice* device);

    Token next();
    bool hasError() const { return failed_; }
    // The error was a bound passed, not a fault of the XML.
    bool exceeded() const { return exceeded_; }
    // For a reader that gathers more text than the scanner may hold: fails
    // the document as past a bound.
    void refuseTooLarge() { failed_ = exceeded_ = true; }
    // The elements open, the one just started included.
    int depth() const { return int(openSizes_.size()); }

    // Views valid until the next call of next(), readText() or skipElement().
    // StartElement and EndElement: the name without its prefix. A
    // self-closing element gives its EndElement next.
    QByteArrayView name() const { return name_; }
    // Characters: UTF-8.
    QByteArrayView text() const { return text_; }
    // name() == what, compared inline: called for every element of a sheet.
    template<qsizetype N>
    bool nameIs(const char (&what)[N]) const
    {
        return name_.size() == N - 1 && std::memcmp(name_.data(), what, N - 1) == 0;
    }
    // StartElement: an attribute's value by its name as written; false when
    // the element has none.
    bool attribute(QByteArrayView name, QByteArrayView* value);
    // The same by the name without its prefix ("id" finds "r:id").
    bool attributeByLocalName(QByteArrayView name, QByteArrayView* value);

    // After a StartElement: the character data up to its EndElement, that of
    // child elements included. False on an error.
    bool readText(QByteArrayView* text);
    // After a StartElement: everything up to its EndElement.
    bool skipElement();

    // What walkElement() does with an element that starts inside.
    enum class Child { Descend, ReadThrough, Fail };
    // After a StartElement: up to its EndElement, calling onStart() at each
    // element that starts inside; onStart() either reads that one through
    // (readText(), skipElement() …) or has its content walked too. False on
    // an error or a Fail.
    template<typename F>
    bool walkElement(F&& onStart)
    {
        for (int depth = 1;;) {
            switch (next()) {
            case StartElement:
                switch (onStart()) {
                case Child::Descend:
                    ++depth;
                    break;
                case Child::ReadThrough:
                    break;
                case Child::Fail:
                    return false;
                }
                break;
            case EndElement:
                if (--depth == 0)
                    return true;
                break;
            case Characters:
                break;
            case EndDocument:
            case Invalid:
                return false;
            }
        }
    }

private:
    enum class Step { Token, More, Skip, Error };
    Step scan(Token* token);
    Step scanText(Token* token);
    Step scanMarkup(Token* token);
    Step scanStartTag(Token* token);
    bool fill();
    Token fail();
    bool decode(const char* from, const char* to, std::string* out) const;
    bool acceptDeclaration(QByteArrayView declaration) const;

    struct Attr {
        qsizetype name, nameSize, value, valueSize;
    };
    bool attributeValue(const Attr& a, QByteArrayView* value);

    QIODevice* device_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    bool exceeded_ = false;
    bool started_ = false;    // past a byte-order mark
    bool rootSeen_ = false;
    bool pendingEnd_ = false; // a self-closing element's end is due
    std::string open_;        // the qualified names of the open elements, one after another
    std::vector<int> openSizes_;
    std::vector<Attr> attrs_;
    QByteArrayView name_;
    QByteArrayView text_;
    std::string decoded_;  // text with entities or carriage returns
    std::string value_;    // an attribute's value with entities
    std::string gathered_; // readText()
};

} // namespace zorvik
