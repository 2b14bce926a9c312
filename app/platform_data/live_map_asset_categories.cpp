/*
 * Brings category ids that are written differently, such as "007", "0x7" and "7.0", to one text so
 * that they compare equal. categoryIds() looks for the asset's raw list among the few this thread
 * has kept, and otherwise normalises it value by value, dropping unusable values and repeats. Each
 * value is tried as an integer first, then as a decimal number, and what is neither stays a word.
 */
#include "app/platform_data/live_map_asset.h"

#include "app/platform_data/live_map_asset_p.h"
#include "app/platform_data/map_json.h"

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cmath>
#include <vector>

namespace {

QString canonicalDecimal(QStringView digits)
{
    qsizetype first = 0;
    // Stops before the last digit, so "007" gives "7" and "000" still gives "0".
    while (first < digits.size() - 1 && digits[first] == u'0')
        ++first;
    return digits.sliced(first).toString();
}

// Hexadecimal digits as decimal text, for integers of any size.
QString hexToDecimal(QStringView hex)
{
    // Little-endian limbs of base 10^9.
    std::vector<quint32> limbs {0};
    for (QChar c : hex) {
        quint64 carry = static_cast<quint64>(QString(c).toUInt(nullptr, 16));
        for (quint32 &limb : limbs) {
            // A limb stays below 10^9, so the carry is at most 15 and one new limb per digit is
            // enough. "ff" goes from 15 to 15 * 16 + 15 = 255.
            const quint64 value = static_cast<quint64>(limb) * 16 + carry;
            limb = static_cast<quint32>(value % 1000000000);
            carry = value / 1000000000;
        }
        if (carry)
            limbs.push_back(static_cast<quint32>(carry));
    }
    QString text = QString::number(limbs.back());
    // Lower limbs need their leading zeros: 0x3b9aca00 is held as {0, 1} and reads "1000000000".
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it)
        text += QString::number(*it).rightJustified(9, u'0');
    return text;
}

// Null with `isInteger` set means a negative integer, which the caller must reject; null with it
// cleared means the text has another form and is still to be judged.
std::optional<QString> integerCategoryId(QStringView text, bool *isInteger)
{
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]+)$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    *isInteger = true;
    QRegularExpressionMatch match = decimal.match(text);
    const bool isHex = !match.hasMatch();
    if (isHex)
        match = hex.match(text);
    if (!match.hasMatch()) {
        *isInteger = false;
        return std::nullopt;
    }
    QString value
        = isHex ? hexToDecimal(match.capturedView(2)) : canonicalDecimal(match.capturedView(2));
    // "-0" passes as "0".
    if (match.capturedView(1) == u"-" && value != u"0")
        return std::nullopt;
    return value;
}

// The decimal number syntax of the platform's JSON and of its scripts.
bool isDecimalNumber(QStringView text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // Matched as numbers so that they are rejected later and not kept as words.
    static const QRegularExpression special(QStringLiteral("^[+-]?Infinity$|^NaN$"));
    return number.match(text).hasMatch() || special.match(text).hasMatch();
}

bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

namespace {

// Keeps the order in which each id first appears: "7", "0x7", "3" gives "7", "3".
QStringList normalizedCategoryIds(const QList<QJsonValue> &values)
{
    QStringList ids;
    QSet<QString> seen;
    for (const QJsonValue &raw : values) {
        std::optional<QString> id = normalizeMapCategoryId(raw);
        if (id && !seen.contains(*id)) {
            seen.insert(*id);
            ids.append(std::move(*id));
        }
    }
    return ids;
}

// The assets of a fleet share a few lists of category ids, one list's data
// for all the assets whose lists read alike (LiveMapCategoryLists): their
// ids are normalised once per list. A list kept here keeps its data alive,
// so no other list can have it.
QStringList sharedCategoryIds(const QList<QJsonValue> &values)
{
    struct Known
    {
        QList<QJsonValue> values;
        QStringList ids;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::array<Known, kKept> known;
    thread_local std::size_t added = 0;
    if (values.isEmpty())
        return {};
    for (const Known &list : known) {
        // Compares the address of the data, not the values, so a hit costs no reading of the list.
        if (list.values.constData() == values.constData() && list.values.size() == values.size())
            return list.ids;
    }
    QStringList ids = normalizedCategoryIds(values);
    // The ninth new list takes the place of the first.
    known[added++ % kKept] = {values, ids};
    return ids;
}

} // namespace

const QStringList &LiveMapAsset::categoryIds() const
{
    return d->onUse().categoryIds.get(
        [&] { return sharedCategoryIds(members().categoryIdValues()); });
}

std::optional<QString> normalizeMapCategoryId(const QJsonValue &value)
{
    if (!value.isString() && !value.isDouble())
        return std::nullopt;
    const QString text = detail::jsonText(value).trimmed();
    if (text.isEmpty() || text.size() > 200 || hasControlCharacter(text))
        return std::nullopt;
    bool isInteger = false;
    std::optional<QString> integer = integerCategoryId(text, &isInteger);
    if (isInteger)
        return integer;
    if (!isDecimalNumber(text))
        return text;
    bool ok = false;
    const double number = text.toDouble(&ok);
    constexpr double kMaxSafeInteger = 9007199254740991.0;
    // "1e3" passes as 1000, while "1.5" and "NaN" give no id.
    if (!ok || !std::isfinite(number) || number < 0 || number > kMaxSafeInteger
        || number != std::floor(number))
        return std::nullopt;
    return QString::number(static_cast<qint64>(number));
}
