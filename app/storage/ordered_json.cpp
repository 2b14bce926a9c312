/*
 * Writes JSON objects with their keys in a given order and edits the text of an existing object
 * without re-encoding it. Writing joins values that are already JSON text. For editing, Qt first
 * parses the text to prove that it is one valid object; then a small scanner finds the byte range
 * of each top-level value. The scanner relies on that proof and reports no errors, so it must not
 * be given unchecked text.
 */
#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

struct MemberSpan
{
    QString key;
    // Both are byte offsets into the scanned text, the end exclusive, with no blanks around the
    // value.
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipBlanks(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// Past the string literal that opens at `at`.
qsizetype skipString(QByteArrayView text, qsizetype at)
{
    for (++at; at < text.size(); ++at) {
        // The byte after a backslash is skipped, so an escaped quote does not end the string.
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return at;
}

// Past the value that starts at `at`, its nested members included.
qsizetype skipValue(QByteArrayView text, qsizetype at)
{
    // Counts the open brackets, as a comma or closing bracket ends the value only at depth 0. In
    // [1,2],"b":3 the comma after 1 is passed at depth 1, and the scan stops right after the
    // closing bracket.
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = skipString(text, at);
        } else if (c == '{' || c == '[') {
            ++depth;
            ++at;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;
            --depth;
            ++at;
        } else if (c == ',' && depth == 0) {
            return at;
        } else {
            ++at;
        }
        // Strings and containers end by themselves; numbers, true, false and null run on to the
        // next comma or closing bracket.
        if (depth == 0 && (c == '"' || c == '}' || c == ']'))
            return at;
    }
    return at;
}

bool isOneObject(QByteArrayView text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

// The top-level members of `text`, which holds one valid JSON object.
QList<MemberSpan> topLevelMembers(QByteArrayView text)
{
    QList<MemberSpan> members;
    qsizetype at = skipBlanks(text, 0) + 1;
    while (true) {
        at = skipBlanks(text, at);
        if (at >= text.size() || text[at] == '}')
            return members;
        const qsizetype keyEnd = skipString(text, at);
        // The key as the document reads it, escapes and all.
        const QByteArray literal = "[" + text.sliced(at, keyEnd - at).toByteArray() + "]";
        MemberSpan member {QJsonDocument::fromJson(literal).array().at(0).toString()};
        // The inner skip lands on the colon, the added 1 passes it and the outer skip finds the
        // value.
        at = skipBlanks(text, skipBlanks(text, keyEnd) + 1);
        member.valueStart = at;
        qsizetype end = skipValue(text, at);
        at = end;
        // A number is scanned up to the comma or brace, blanks included: in {"a":1 } the value
        // starts at 5, the scan ends at 7 and the trim gives 6.
        while (end > member.valueStart && isBlank(text[end - 1]))
            --end;
        member.valueEnd = end;
        members.append(member);
        at = skipBlanks(text, at);
        if (at < text.size() && text[at] == ',')
            ++at;
    }
}

} // namespace

void appendJsonString(QStringView text, QByteArray &out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    // Runs that need no escape go in one copy: photos and signatures are
    // megabytes of base64.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    for (const char *at = run; at != end; ++at) {
        // As a signed char, a UTF-8 byte above 0x7f would be negative and be taken for a control
        // character.
        const auto byte = static_cast<unsigned char>(*at);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(run, at - run);
        run = at + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    out.append(run, end - run);
    out += '"';
}

QByteArray jsonString(QStringView text)
{
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    appendJsonString(text, quoted);
    return quoted;
}

QByteArray compactJson(const QJsonValue &value)
{
    if (value.isString())
        return jsonString(value.toString());
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar as the only item of a list, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: [12] becomes 12.
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray orderedJsonObject(const OrderedJsonMembers &members)
{
    // Counts two braces, and four bytes a member for the key's quotes, the colon and the comma. It
    // is an estimate: escapes and non-ASCII keys take more, and the array then grows.
    qsizetype size = 2;
    for (const auto &[key, value] : members)
        size += key.size() + value.size() + 4;
    QByteArray text;
    text.reserve(size);
    text += '{';
    for (const auto &[key, value] : members) {
        if (text.size() > 1)
            text += ',';
        appendJsonString(key, text);
        text += ':';
        text += value;
    }
    text += '}';
    return text;
}

QByteArray jsonArrayOf(const QList<QByteArray> &encoded)
{
    qsizetype size = 2;
    for (const QByteArray &item : encoded)
        size += item.size() + 1;
    QByteArray text;
    text.reserve(size);
    text += '[';
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0)
            text += ',';
        text += encoded[i];
    }
    text += ']';
    return text;
}

std::optional<OrderedJsonMembers> orderedJsonMembers(QByteArrayView object)
{
    if (!isOneObject(object))
        return std::nullopt;
    OrderedJsonMembers members;
    for (const MemberSpan &span : topLevelMembers(object))
        members.append(
            {span.key,
             object.sliced(span.valueStart, span.valueEnd - span.valueStart).toByteArray()});
    return members;
}

std::optional<QByteArray> withJsonMembers(QByteArrayView object, const OrderedJsonMembers &members)
{
    if (!isOneObject(object))
        return std::nullopt;
    const QList<MemberSpan> spans = topLevelMembers(object);
    QByteArray text;
    text.reserve(object.size());
    // Everything in `object` before this offset has been copied to `text` or replaced there.
    qsizetype copied = 0;
    QList<QPair<QString, QByteArray>> appended;
    for (const auto &member : members) {
        if (std::none_of(spans.begin(), spans.end(),
                         [&member](const MemberSpan &span) { return span.key == member.first; }))
            appended.append(member);
    }
    // Going through the spans keeps the offsets rising, whatever the order of `members`. For
    // {"a":1,"b":2} with b set to 5, bytes 0 to 10 are copied, 5 is written and copying resumes at
    // 12.
    for (const MemberSpan &span : spans) {
        const auto set = std::find_if(members.begin(), members.end(), [&span](const auto &member) {
            return member.first == span.key;
        });
        if (set == members.end())
            continue;
        text += object.sliced(copied, span.valueStart - copied);
        text += set->second;
        copied = span.valueEnd;
    }
    if (appended.isEmpty()) {
        text += object.sliced(copied);
        return text;
    }
    // The new members go before the closing brace.
    qsizetype close = object.size() - 1;
    // Blanks may follow the closing brace, so it is searched for from the end; the check at the
    // top guarantees that there is one.
    while (object[close] != '}')
        --close;
    text += object.sliced(copied, close - copied);
    // An object without members takes no comma before the first new one: {} becomes {"a":1}, while
    // {"b":2} becomes {"b":2,"a":1}.
    bool empty = spans.isEmpty();
    for (const auto &[key, value] : appended) {
        if (!empty)
            text += ',';
        empty = false;
        appendJsonString(key, text);
        text += ':';
        text += value;
    }
    text += object.sliced(close);
    return text;
}
