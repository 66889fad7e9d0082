/*
 * Reads a QIODevice piece by piece and hands out its XML as tokens, one per call of next(). Each
 * call tries to scan a whole token at pos_; when the buffer ends too early, the scan reports More
 * with pos_ unmoved, fill() reads on, and the same token is scanned again from its start. Names
 * and plain text are views straight into the buffer, and a copy is made only where entities or
 * carriage returns must be resolved. The names of the open elements are kept as a stack, against
 * which closing tags are checked. An error sticks: once failed_ is set, next() gives nothing but
 * Invalid.
 */
#include "shared/XmlScanner.h"

#include <QIODevice>
#include <cstring>

namespace zorvik {

namespace {

constexpr qsizetype kChunk = 256 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Takes any byte that cannot end a name, without checking XML's own rules for names. The cast
// matters where char is signed: bytes of multi-byte UTF-8 characters would be negative there and
// end the name.
bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > ' ' && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// "x:row" gives "row"; a name without a colon comes back whole. The result views the same bytes,
// so it lives as long as they do.
QByteArrayView localName(QByteArrayView qualified)
{
    for (qsizetype i = qualified.size(); i-- > 0;)
        if (qualified[i] == ':')
            return qualified.sliced(i + 1);
    return qualified;
}

// Names are short: compared and searched inline, not through library calls.
bool same(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

const char* findChar(const char* from, const char* to, char c)
{
    for (; from < to; ++from)
        if (*from == c)
            return from;
    return nullptr;
}

bool xmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Relies on the caller for a valid character: characterReference() has already refused surrogates
// and anything past 0x10FFFF. For example 0xE9 takes two bytes, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
// 0xA9.
void appendUtf8(std::string* out, char32_t c)
{
    if (c < 0x80) {
        *out += char(c);
    } else if (c < 0x800) {
        *out += char(0xC0 | (c >> 6));
        *out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += char(0xE0 | (c >> 12));
        *out += char(0x80 | ((c >> 6) & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    } else {
        *out += char(0xF0 | (c >> 18));
        *out += char(0x80 | ((c >> 12) & 0x3F));
        *out += char(0x80 | ((c >> 6) & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    }
}

// "&#233;", "&#xE9;": the character, or nothing when it is not one XML allows.
bool characterReference(QByteArrayView digits, char32_t* out)
{
    int base = 10;
    // Only a small "x" marks hexadecimal; a capital one is taken for a decimal digit below and
    // refused.
    if (digits.startsWith('x')) {
        base = 16;
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return false;
    char32_t c = 0;
    for (const char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (base == 16 && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (base == 16 && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return false;
        c = c * base + v;
        // Checked after each digit, so c cannot overflow however many digits follow: at most
        // 0x10FFFF * 16 + 15 still fits in 32 bits. "xE9" goes 14, then 14 * 16 + 9 = 233.
        if (c > 0x10FFFF)
            return false;
    }
    *out = c;
    return xmlChar(c);
}

const char* find(const char* from, const char* to, QByteArrayView what)
{
    const qsizetype at = QByteArrayView(from, to - from).indexOf(what);
    return at < 0 ? nullptr : from + at;
}

} // namespace

// The device is not owned: it must be open for reading and outlive the scanner.
XmlScanner::XmlScanner(QIODevice* device) : device_(device) {}

// True only when bytes were added; on false, failed_ tells a read error from the plain end. Moving
// and resizing the buffer voids the views and attribute offsets of the last token, which is why
// only next() calls this.
bool XmlScanner::fill()
{
    if (atEnd_ || failed_)
        return false;
    // The consumed bytes go first, so that what remains is just the unfinished token, now at
    // offset 0.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    // At least as much again as is waiting: a very long text or tag is
    // scanned a few times over, not once per chunk.
    const qsizetype had = buffer_.size();
    const qsizetype want = std::max(kChunk, had);
    buffer_.resize(had + want);
    const qint64 n = device_->read(buffer_.data() + had, want);
    // A read may bring less than asked, or -1 on an error; the buffer is cut back to the bytes
    // that really arrived.
    buffer_.resize(had + std::max<qint64>(n, 0));
    if (n < 0)
        failed_ = true;
    else if (n == 0)
        atEnd_ = true;
    return n > 0;
}

XmlScanner::Token XmlScanner::fail()
{
    failed_ = true;
    return Invalid;
}

XmlScanner::Token XmlScanner::next()
{
    if (failed_)
        return Invalid;
    // scanStartTag() put the self-closing element on the stack like any other, so that depth()
    // counts it while it is current; here it comes off again. Nothing is read in between, so the
    // view in name_ still holds.
    if (pendingEnd_) { // name_ still names it
        pendingEnd_ = false;
        open_.resize(open_.size() - openSizes_.back());
        openSizes_.pop_back();
        return EndElement;
    }
    for (;;) {
        Token token = Invalid;
        switch (scan(&token)) {
        case Step::Token:
            return token;
        case Step::Skip:
            continue;
        case Step::Error:
            return fail();
        case Step::More:
            // Tested before reading more: at most 8 MiB are waiting when fill() is called, and it
            // asks for no more than as much again, so the buffer stays within 16 MiB.
            if (buffer_.size() - pos_ > kMostText) {
                exceeded_ = true;
                return fail();
            }
            if (fill())
                continue;
            if (failed_)
                return Invalid;
            // The input is over with no whole token left. Blanks after the root element end up
            // here, since scanText() waits for a '<' that never comes; anything else is a token
            // cut short.
            for (qsizetype i = pos_; i < buffer_.size(); ++i)
                if (!isBlank(buffer_[i]))
                    return fail();
            pos_ = buffer_.size();
            if (!rootSeen_ || !openSizes_.empty())
                return fail(); // broken off
            return EndDocument;
        }
    }
}

// A scan that returns More must leave pos_ and the element stack as they were, because the token
// is scanned anew after fill().
XmlScanner::Step XmlScanner::scan(Token* token)
{
    if (!started_ && pos_ == 0) {
        // A byte-order mark might be split between two reads, so three bytes are awaited unless
        // the input has ended.
        if (buffer_.size() < 3 && !atEnd_)
            return Step::More;
        if (buffer_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
        started_ = true;
    }
    if (pos_ >= buffer_.size())
        return Step::More;
    return buffer_[pos_] == '<' ? scanMarkup(token) : scanText(token);
}

XmlScanner::Step XmlScanner::scanText(Token* token)
{
    const char* data = buffer_.constData();
    const char* p = data + pos_;
    const char* end = data + buffer_.size();
    const char* lt = findChar(p, end, '<');
    if (!lt)
        return Step::More; // all of it at once
    pos_ = lt - data;
    if (openSizes_.empty()) { // outside the root element: blanks only
        for (const char* q = p; q < lt; ++q)
            if (!isBlank(*q))
                return Step::Error;
        return Step::Skip;
    }
    // Most text needs no change and is handed out in place; an entity or a carriage return forces
    // the copy in decoded_.
    bool plain = true;
    for (const char* q = p; q < lt && plain; ++q)
        plain = *q != '&' && *q != '\r';
    if (!plain) {
        decoded_.clear();
        if (!decode(p, lt, &decoded_))
            return Step::Error;
        text_ = QByteArrayView(decoded_.data(), qsizetype(decoded_.size()));
    } else {
        text_ = QByteArrayView(p, lt - p);
    }
    *token = Characters;
    return Step::Token;
}

XmlScanner::Step XmlScanner::scanMarkup(Token* token)
{
    const char* data = buffer_.constData();
    const char* p = data + pos_;
    const char* end = data + buffer_.size();
    // The second character decides what kind of markup this is.
    if (end - p < 2)
        return Step::More;
    if (p[1] == '/') {
        const char* gt = findChar(p + 2, end, '>');
        if (!gt)
            return Step::More;
        const char* q = p + 2;
        while (q < gt && isNameChar(*q))
            ++q;
        const QByteArrayView qualified(p + 2, q - p - 2);
        for (; q < gt; ++q)
            if (!isBlank(*q))
                return Step::Error;
        // The innermost name is the tail of open_: with "worksheetrow" and sizes 9 and 3, the last
        // 3 characters, "row", must match. Names are compared with their prefix, and the empty
        // stack is tested first because back() needs an entry.
        if (openSizes_.empty()
            || !same(qualified, QByteArrayView(open_).sliced(qsizetype(open_.size()) - openSizes_.back())))
            return Step::Error;
        open_.resize(open_.size() - openSizes_.back());
        openSizes_.pop_back();
        name_ = localName(qualified);
        pos_ = gt + 1 - data;
        *token = EndElement;
        return Step::Token;
    }
    if (p[1] == '?') {
        const char* close = find(p + 2, end, "?>");
        if (!close)
            return Step::More;
        const QByteArrayView body(p + 2, close - p - 2);
        // The blank after "xml" keeps other instructions, such as "xml-stylesheet", from being
        // taken for the declaration; those are skipped unread.
        if (body.startsWith("xml") && (body.size() == 3 || isBlank(body[3]))) {
            // The declaration, first of all; a worksheet is UTF-8.
            if (pos_ > 3 || (pos_ == 3 && !buffer_.startsWith("\xEF\xBB\xBF")) || rootSeen_
                || !acceptDeclaration(body))
                return Step::Error;
        }
        pos_ = close + 2 - data;
        return Step::Skip;
    }
    if (p[1] == '!') {
        static constexpr QByteArrayView comment("<!--"), cdata("<![CDATA[");
        const QByteArrayView head(p, std::min<qsizetype>(end - p, cdata.size()));
        if (head.size() >= comment.size() && head.startsWith(comment)) {
            const char* close = find(p + comment.size(), end, "-->");
            if (!close)
                return Step::More;
            pos_ = close + 3 - data;
            return Step::Skip;
        }
        // Too short to tell yet: "<!" or "<!-" may still become a comment and "<![CD" a CDATA
        // section, so they wait, while "<!DOC" fits neither and fails at once.
        if (head.size() < cdata.size())
            return cdata.startsWith(head) || comment.startsWith(head) ? Step::More : Step::Error;
        if (head != cdata || openSizes_.empty())
            return Step::Error; // a DTD, or CDATA outside the root
        const char* from = p + cdata.size();
        const char* close = find(from, end, "]]>");
        if (!close)
            return Step::More;
        pos_ = close + 3 - data;
        // Entities are not resolved in CDATA, so "&amp;" stays five characters; only line ends are
        // normalised, hence no call of decode().
        if (std::memchr(from, '\r', close - from)) {
            decoded_.clear();
            for (const char* q = from; q < close; ++q) {
                if (*q == '\r') {
                    decoded_ += '\n';
                    if (q + 1 < close && q[1] == '\n')
                        ++q;
                } else {
                    decoded_ += *q;
                }
            }
            text_ = QByteArrayView(decoded_.data(), qsizetype(decoded_.size()));
        } else {
            text_ = QByteArrayView(from, close - from);
        }
        *token = Characters;
        return Step::Token;
    }
    return scanStartTag(token);
}

XmlScanner::Step XmlScanner::scanStartTag(Token* token)
{
    const char* data = buffer_.constData();
    const char* p = data + pos_;
    const char* end = data + buffer_.size();
    const char* q = p + 1;
    while (q < end && isNameChar(*q))
        ++q;
    if (q == end)
        return Step::More;
    const QByteArrayView qualified(p + 1, q - p - 1);
    if (qualified.isEmpty())
        return Step::Error;
    // Cleared on every attempt, or a rescan after More would list the first attributes twice.
    attrs_.clear();
    bool selfClosing = false;
    for (;;) {
        const char* blanks = q;
        while (q < end && isBlank(*q))
            ++q;
        if (q == end)
            return Step::More;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 == end)
                return Step::More;
            if (q[1] != '>')
                return Step::Error;
            q += 2;
            selfClosing = true;
            break;
        }
        // No blank was passed since the last value or the element's name, as in a="1"b="2".
        if (q == blanks)
            return Step::Error;
        const char* name = q;
        while (q < end && isNameChar(*q))
            ++q;
        if (q == end)
            return Step::More;
        if (q == name)
            return Step::Error;
        const qsizetype nameSize = q - name;
        while (q < end && isBlank(*q))
            ++q;
        if (q == end)
            return Step::More;
        if (*q++ != '=')
            return Step::Error;
        while (q < end && isBlank(*q))
            ++q;
        if (q == end)
            return Step::More;
        const char quote = *q++;
        if (quote != '"' && quote != '\'')
            return Step::Error;
        // A '>' may stand inside a quoted value, which is why the tag is walked attribute by
        // attribute instead of searched for its end. A bare '<' is not allowed there.
        const char* close = q;
        for (; close < end && *close != quote; ++close)
            if (*close == '<')
                return Step::Error;
        if (close == end)
            return Step::More;
        // Kept as offsets from the start of the buffer and decoded only when asked for, so
        // attributes nobody reads cost little.
        attrs_.push_back({name - data, nameSize, q - data, close - q});
        q = close + 1;
    }
    if (rootSeen_ && openSizes_.empty())
        return Step::Error; // a second root element
    // With 256 elements open, one more is refused as a bound passed, not as broken XML.
    if (openSizes_.size() >= size_t(kMostDepth)) {
        exceeded_ = true;
        return Step::Error;
    }
    rootSeen_ = true;
    // The stack changes only now, with the tag complete and accepted; the name is copied because
    // the buffer will have moved on by the time the closing tag comes.
    open_.append(qualified.data(), size_t(qualified.size()));
    openSizes_.push_back(int(qualified.size()));
    name_ = localName(qualified);
    pendingEnd_ = selfClosing;
    pos_ = q - data;
    *token = StartElement;
    return Step::Token;
}

// Appends to *out, so callers clear it first. The output is not scanned again: "&amp;lt;" gives
// the text "&lt;", and "&#13;" stays a carriage return although a raw one becomes "\n". An unknown
// entity, or a '&' without its ';', gives false.
bool XmlScanner::decode(const char* from, const char* to, std::string* out) const
{
    while (from < to) {
        const char* run = from;
        while (from < to && *from != '&' && *from != '\r')
            ++from;
        out->append(run, size_t(from - run));
        if (from == to)
            break;
        if (*from == '\r') { // "\r\n" and a lone "\r" read as "\n"
            *out += '\n';
            if (++from < to && *from == '\n')
                ++from;
            continue;
        }
        const auto* semi = static_cast<const char*>(std::memchr(from + 1, ';', to - from - 1));
        if (!semi)
            return false;
        const QByteArrayView entity(from + 1, semi - from - 1);
        char32_t c = 0;
        if (entity == "lt")
            *out += '<';
        else if (entity == "gt")
            *out += '>';
        else if (entity == "amp")
            *out += '&';
        else if (entity == "quot")
            *out += '"';
        else if (entity == "apos")
            *out += '\'';
        else if (entity.startsWith('#') && characterReference(entity.sliced(1), &c))
            appendUtf8(out, c);
        else
            return false;
        from = semi + 1;
    }
    return true;
}

bool XmlScanner::acceptDeclaration(QByteArrayView declaration) const
{
    const qsizetype at = declaration.indexOf("encoding");
    // Without an encoding named, XML without a byte-order mark is UTF-8 by default.
    if (at < 0)
        return true;
    QByteArrayView rest = declaration.sliced(at + 8).trimmed();
    if (!rest.startsWith('='))
        return false;
    rest = rest.sliced(1).trimmed();
    if (rest.isEmpty() || (rest[0] != '"' && rest[0] != '\''))
        return false;
    // The value ends at the same kind of quote that opened it: for "UTF-8" in quotes, close is 6
    // and the five characters between are taken, then compared in lower case.
    const qsizetype close = rest.indexOf(rest[0], 1);
    if (close < 0)
        return false;
    const QByteArray encoding = rest.sliced(1, close - 1).toByteArray().toLower();
    return encoding == "utf-8" || encoding == "utf8";
}

bool XmlScanner::attribute(QByteArrayView name, QByteArrayView* value)
{
    const char* data = buffer_.constData();
    for (const Attr& a : attrs_)
        if (same(QByteArrayView(data + a.name, a.nameSize), name))
            return attributeValue(a, value);
    return false;
}

// Where several attributes share the local name, such as "id" and "r:id", the first one written is
// taken.
bool XmlScanner::attributeByLocalName(QByteArrayView name, QByteArrayView* value)
{
    const char* data = buffer_.constData();
    for (const Attr& a : attrs_)
        if (same(localName(QByteArrayView(data + a.name, a.nameSize)), name))
            return attributeValue(a, value);
    return false;
}

bool XmlScanner::attributeValue(const Attr& a, QByteArrayView* value)
{
    const char* from = buffer_.constData() + a.value;
    const char* to = from + a.valueSize;
    bool plain = true;
    for (const char* q = from; q < to && plain; ++q)
        plain = *q != '&' && *q != '\t' && *q != '\n' && *q != '\r';
    if (plain) {
        *value = QByteArrayView(from, a.valueSize);
        return true;
    }
    // The decoded copy sits in value_, which the next attribute needing one overwrites: use or
    // copy a value before asking for another.
    value_.clear();
    if (!decode(from, to, &value_))
        return false;
    for (char& c : value_) // literal blanks in a value read as spaces
        if (c == '\t' || c == '\n')
            c = ' ';
    *value = QByteArrayView(value_.data(), qsizetype(value_.size()));
    return true;
}

// Text may come in several tokens, split by comments, CDATA sections or child elements, and each
// next() voids text_, so the pieces are gathered in a string of their own. A self-closing element
// gives an empty text and true.
bool XmlScanner::readText(QByteArrayView* text)
{
    gathered_.clear();
    // Starts at 1 for the element already begun; its own EndElement brings the count to 0.
    for (int depth = 1;;) {
        switch (next()) {
        case Characters:
            // Tested before appending, as many small pieces could together pass the bound that
            // next() sets for a single token.
            if (qsizetype(gathered_.size()) + text_.size() > kMostText) {
                refuseTooLarge();
                return false;
            }
            gathered_.append(text_.data(), size_t(text_.size()));
            break;
        case StartElement:
            ++depth;
            break;
        case EndElement:
            if (--depth == 0) {
                *text = QByteArrayView(gathered_.data(), qsizetype(gathered_.size()));
                return true;
            }
            break;
        case EndDocument:
        case Invalid:
            return false;
        }
    }
}

// Skipped content still goes through next(), so wrong nesting or a bad entity inside it fails the
// document all the same.
bool XmlScanner::skipElement()
{
    return walkElement([] { return Child::Descend; });
}

} // namespace zorvik
