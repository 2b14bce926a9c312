/*
 * Checks and reads single members of a JSON object for native tab requests. The readers answer
 * none for a member that is absent or null, and throw WorkspaceFormatException with the caller's
 * message for one of the wrong type or form. requiredText() builds on optionalText() and turns its
 * none into the same exception.
 */
#include "app/workspace/native_request_json.h"

#include "app/workspace/workspace_exception.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 kMaxRecordId = 2147483647;

bool hasControlCharacterIn(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

} // namespace

bool isPlatformRecordId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    // Ten digits reach past the limit, so the value is compared too: 2147483648 matches the
    // pattern and is refused.
    return pattern.match(text).hasMatch() && text.toLongLong() <= kMaxRecordId;
}

bool isPresentMember(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return !value.isUndefined() && !value.isNull();
}

bool hasOnlyKeys(const QJsonObject &json, const QSet<QString> &allowed)
{
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        // Looks for extra keys alone: an allowed key may be missing, and an empty object passes.
        if (!allowed.contains(it.key()))
            return false;
    }
    return true;
}

bool satisfiesTextRule(const QString &text, qsizetype maxLength)
{
    return !text.isEmpty() && text.size() <= maxLength && !hasControlCharacterIn(text);
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key,
                                    qsizetype maxLength, const QString &message, BlankText blank)
{
    if (!isPresentMember(json, key))
        return std::nullopt;
    const QJsonValue value = json.value(key);
    const QString text = value.toString();
    // Trimming serves the blank test only. Three spaces pass when blanks are allowed and fail when
    // refused, and an accepted text keeps its outer spaces.
    if (!value.isString() || !satisfiesTextRule(text, maxLength)
        || (blank == BlankText::refused && text.trimmed().isEmpty()))
        throw WorkspaceFormatException(message);
    return text;
}

QString requiredText(const QJsonObject &json, const QString &key, qsizetype maxLength,
                     const QString &message, BlankText blank)
{
    auto text = optionalText(json, key, maxLength, message, blank);
    if (!text)
        throw WorkspaceFormatException(message);
    return *text;
}

std::optional<QString> optionalRecordId(const QJsonObject &json, const QString &key,
                                        const QString &message)
{
    if (!isPresentMember(json, key))
        return std::nullopt;
    const QJsonValue value = json.value(key);
    // A JSON number is refused even when its value would do: the text "42" passes, the number 42
    // does not.
    if (!value.isString() || !isPlatformRecordId(value.toString()))
        throw WorkspaceFormatException(message);
    return value.toString();
}

QString nativeTabTitle(const QString &first, const QString &second)
{
    return first + QStringLiteral(" \u00B7 ") + second;
}
