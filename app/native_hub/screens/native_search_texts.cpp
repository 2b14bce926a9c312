/*
 * Builds the text lines of an account search hit from whichever of its fields are filled, with " ·
 * " between parts and without repeating what the hit already shows.
 */
#include "app/native_hub/screens/native_search_texts.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString base(const NativeSearchResult &result)
{
    if (result.subtitle && !result.subtitle->isEmpty())
        return *result.subtitle;
    QStringList names;
    for (const std::optional<QString> &name :
         {result.clientName, result.customerName, result.siteName}) {
        // A name equal to the title or to one already taken adds nothing, so a site hit titled
        // "North Yard" does not list North Yard again.
        if (name && !name->isEmpty() && *name != result.title && !names.contains(*name))
            names.append(*name);
    }
    return names.join(u" · "_s);
}

} // namespace

QString nativeSearchSubtitle(const NativeSearchResult &result)
{
    const QString names = base(result);
    // This tests whether a count is present, not its value, so a count of 0 still reads "0
    // assets".
    if (result.type == u"asset"_s || !result.assetCount)
        return names;
    const int count = *result.assetCount;
    const QString counted = count == 1 ? u"1 asset"_s : u"%1 assets"_s.arg(count);
    return names.isEmpty() ? counted : counted + u" · "_s + names;
}

QString nativeSearchIdentifiers(const NativeSearchResult &result)
{
    const std::pair<const char *, std::optional<QString>> candidates[] {
        {"Ref", result.reference},       {"Registration", result.registration},
        {"Serial", result.serialNumber}, {"IMEI", result.imei},
        {"Tracker", result.trackerId},   {"ICCID", result.iccid},
    };
    const QString shown = (result.title + u' ' + result.subtitle.value_or(QString())).toLower();
    QSet<QString> seen;
    QStringList parts;
    for (const auto &[label, value] : candidates) {
        const QString trimmed = value.value_or(QString()).trimmed();
        const QString lower = trimmed.toLower();
        // The match is a lower-case substring test: reference "A12" is dropped under the title
        // "Van a12". A value found under two labels keeps the one that comes first in the list.
        if (trimmed.isEmpty() || seen.contains(lower) || shown.contains(lower))
            continue;
        seen.insert(lower);
        parts.append(QLatin1StringView(label) + u' ' + trimmed);
    }
    if (!result.categories.isEmpty())
        parts.append(u"Category "_s + result.categories.join(u", "_s));
    return parts.join(u" · "_s);
}

QString nativeSearchGroupTitle(const QString &type)
{
    if (type == u"client"_s)
        return u"Clients"_s;
    if (type == u"customer"_s)
        return u"Customers"_s;
    if (type == u"site"_s)
        return u"Sites"_s;
    // Any type not named above lands here.
    return u"Assets"_s;
}
