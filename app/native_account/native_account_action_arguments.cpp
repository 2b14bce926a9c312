/*
 * Turns the text of one script call into the list of its literal arguments. The public function
 * checks the frame of the call, meaning the name, the opening parenthesis and the end, and cuts
 * out what lies between. ArgumentReader then walks that piece with a single cursor that its
 * helpers move forward. A failure travels up as nullopt and ends as an empty list, so a caller
 * cannot tell a refused text from a call without arguments.
 */
#include "app/native_account/native_account_action_arguments.h"

#include <QRegularExpression>

namespace {

// Reads the literal list of one call from left to right; any deviation from
// plain literals makes the whole list void, so a crafted attribute can never
// yield a partial, shifted set of values.
class ArgumentReader
{
public:
    explicit ArgumentReader(QStringView text)
        : m_text(text)
    { }

    // Alternates between a value and a comma until the text ends: `'a', 5` gives "a" and "5".
    // Empty text gives an empty list, and a comma with nothing after it simply ends the list.
    std::optional<QStringList> read()
    {
        QStringList arguments;
        for (;;) {
            skipSpace();
            if (atEnd())
                return arguments;
            std::optional<QString> value = peek() == u'\'' || peek() == u'"' ? quoted() : bare();
            if (!value)
                return std::nullopt;
            arguments.append(std::move(*value));
            skipSpace();
            if (atEnd())
                return arguments;
            if (peek() != u',')
                return std::nullopt;
            ++m_at;
        }
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    QChar peek() const { return m_text.at(m_at); }

    void skipSpace()
    {
        while (!atEnd() && peek().isSpace())
            ++m_at;
    }

    std::optional<QString> quoted()
    {
        const QChar quote = m_text.at(m_at++);
        QString value;
        while (!atEnd()) {
            const QChar c = m_text.at(m_at++);
            // Only the kind of quote that opened the string closes it; the other kind is an
            // ordinary character.
            if (c == quote)
                return value;
            if (c != u'\\') {
                value.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar escaped = m_text.at(m_at++);
            switch (escaped.unicode()) {
            case 'n':
                value.append(u'\n');
                break;
            case 'r':
                value.append(u'\r');
                break;
            case 't':
                value.append(u'\t');
                break;
            case 'b':
                value.append(u'\b');
                break;
            case 'f':
                value.append(u'\f');
                break;
            case 'x':
            case 'u': {
                const std::optional<char16_t> code = hex(escaped == u'x' ? 2 : 4);
                if (!code)
                    return std::nullopt;
                value.append(QChar(*code));
                break;
            }
            default:
                // Any other escaped character stands for itself, which covers the backslash and
                // both quotes.
                value.append(escaped);
            }
        }
        // The text ran out before the closing quote.
        return std::nullopt;
    }

    // Looks ahead without moving the cursor and steps past the digits only when all are valid.
    // "1F" gives 1 * 16 + 15 = 31; four digits reach at most 0xFFFF, which fits the type.
    std::optional<char16_t> hex(int digits)
    {
        if (m_text.size() - m_at < digits)
            return std::nullopt;
        char16_t code = 0;
        for (int i = 0; i < digits; ++i) {
            const int digit = hexDigit(m_text.at(m_at + i));
            if (digit < 0)
                return std::nullopt;
            code = char16_t(code * 16 + digit);
        }
        m_at += digits;
        return code;
    }

    static int hexDigit(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    }

    std::optional<QString> bare()
    {
        // A bare word runs up to the next comma, which is left for read() to consume. An
        // expression such as `1 + 2` is therefore taken whole and refused, as is an empty slot
        // between two commas.
        const qsizetype comma = m_text.indexOf(u',', m_at);
        const qsizetype end = comma < 0 ? m_text.size() : comma;
        const QString value = m_text.mid(m_at, end - m_at).trimmed().toString();
        m_at = end;
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        if (value == u"true" || value == u"false" || value == u"null"
            || integer.match(value).hasMatch())
            return value;
        return std::nullopt;
    }

    // A view only: the text must outlive the reader.
    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

QStringList nativeAccountActionArguments(const std::optional<QString> &attribute,
                                         QStringView functionName)
{
    if (!attribute || functionName.isEmpty())
        return {};
    const QString text = attribute->trimmed();
    static const QRegularExpression closing(QStringLiteral("\\)\\s*;?$"));
    // The parenthesis must follow the name directly, so "edit" does not match `editAll(1)`. The
    // size test comes first because at() needs a valid index.
    if (!text.startsWith(functionName) || text.size() <= functionName.size()
        || text.at(functionName.size()) != u'(' || !closing.match(text).hasMatch())
        return {};
    const qsizetype open = functionName.size() + 1;
    // The last parenthesis is the closing one, so a ")" inside a quoted argument does no harm. For
    // `edit('a', 5);` open is 5 and close is 11, leaving the six characters `'a', 5`. With a
    // second call behind the first, the piece contains `1); g(2`, which the reader refuses.
    const qsizetype close = text.lastIndexOf(u')');
    return ArgumentReader(QStringView(text).mid(open, close - open)).read().value_or(QStringList());
}
