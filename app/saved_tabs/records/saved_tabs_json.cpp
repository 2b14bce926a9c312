/*
 * Checks single JSON members for the saved-tab records and turns a broken rule into an exception
 * that names the member by its label. The text and list readers throw by themselves, while the
 * integer test only answers yes or no and leaves the throwing to its caller.
 */
#include "app/saved_tabs/records/saved_tabs_json.h"

#include "app/saved_tabs/records/saved_tabs_format_exception.h"

#include <algorithm>
#include <cmath>

namespace SavedTabsJson {

namespace {

// Label "page address" gives "Invalid saved page address."; since this never returns, callers need
// no branch after it.
[[noreturn]] void invalid(QStringView label)
{
    throw SavedTabsFormatException(QStringLiteral("Invalid saved ") + label.toString()
                                   + QLatin1Char('.'));
}

bool isValidText(const QJsonValue &value, int maximum)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // Trimming serves only the blank test. The limit counts the untrimmed text, so " a " uses 3
    // units.
    if (text.size() > maximum || text.trimmed().isEmpty())
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

} // namespace

QString text(const QJsonObject &object, QStringView member, int maximum, QStringView label)
{
    const QJsonValue value = object.value(member);
    if (!isValidText(value, maximum))
        invalid(label);
    return value.toString();
}

// Only an absent or null member gives none; a present but blank string throws, as in text().
std::optional<QString> optionalText(const QJsonObject &object, QStringView member, int maximum,
                                    QStringView label)
{
    const QJsonValue value = object.value(member);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return text(object, member, maximum, label);
}

QJsonArray list(const QJsonObject &object, QStringView member, int maximum, QStringView label)
{
    const QJsonValue value = object.value(member);
    // A missing member is not an array and throws; an empty array passes.
    if (!value.isArray() || value.toArray().size() > maximum)
        invalid(label);
    return value.toArray();
}

bool isIntegerIn(const QJsonValue &value, qint64 minimum, qint64 maximum)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer tells integers apart; no id is that big.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return false;
    // Converted only after the whole-number test, because toInteger() gives 0 for a fraction: 0.5
    // would otherwise pass as 0 where the range starts at 0.
    const qint64 integer = value.toInteger();
    return integer >= minimum && integer <= maximum;
}

} // namespace SavedTabsJson
