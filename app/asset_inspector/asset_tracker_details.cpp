/*
 * Turns the platform's tracker pages and its IMEI reply into plain values, and throws one common
 * exception when their shape is not the expected one. Page texts and the IMEI go through
 * trackerText(), which cleans them and empties placeholders. The readers share no state beyond
 * constant patterns, so they can be called in any order.
 */
#include "app/asset_inspector/asset_tracker_details.h"

#include "app/platform_data/live_map_exception.h"
#include "toolkit/html/html_document.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString kUnexpected
    = u"The platform returned unexpected tracker details. Refresh and try again."_s;
constexpr qsizetype kLongestText = 600;

[[noreturn]] void unexpected()
{
    throw LiveMapException(kUnexpected);
}

// `ac2OpenShare('42',` or `ac2OpenShare("42",` at the start of a handler.
const QRegularExpression &shareAction()
{
    static const QRegularExpression pattern(uR"(^\s*ac2OpenShare\(\s*(['"])([1-9][0-9]*)\1\s*,)"_s);
    return pattern;
}

// Gives none when no element has the title and throws when several have it, since it would be
// unclear which one counts. The title goes into the selector unescaped, so it must not contain a
// double quote.
std::optional<QString> field(const HtmlElement &asset, const QString &title)
{
    const QString selector = u".ac2-asset__serial span[title=\""_s + title + u"\"]"_s;
    const QList<HtmlElement> found = asset.querySelectorAll(selector);
    if (found.isEmpty())
        return std::nullopt;
    if (found.size() > 1)
        unexpected();
    return detail::trackerText(found.first().text());
}

// Supplies the port a URL leaves out, so that https with no port and https with port 443 compare
// as the same origin.
int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == u"http" ? 80 : 443);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && defaultPort(a) == defaultPort(b);
}

} // namespace

namespace detail {

bool isTrackerId(const QString &text)
{
    static const QRegularExpression pattern(u"^[1-9][0-9]{0,9}$"_s);
    if (!pattern.match(text).hasMatch())
        return false;
    // Ten digits can exceed 32 bits but fit in 64, so the conversion can't overflow: 2147483647
    // passes and 2147483648 doesn't.
    return text.toLongLong() <= 2147483647LL;
}

QString trackerText(const QString &value)
{
    QString text = value;
    for (QChar &c : text) {
        // Control characters become spaces first so that simplified() can merge them with their
        // neighbours. The length is measured after that: 600 characters pass, 601 throw.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    text = text.simplified();
    if (text.size() > kLongestText)
        unexpected();
    const QString lower = text.toLower();
    // Only a whole text counts as a placeholder, in any letter case: "N/A" gives an empty text,
    // "none fitted" is kept.
    if (lower == u"n/a" || lower == u"none" || lower == u"no iccid" || lower == u"no number")
        return {};
    return text;
}

AssetTrackerDetails readTrackerDetailPage(const HtmlDocument &page, const QString &assetId,
                                          bool superuser)
{
    // Exactly one block with the requested id is accepted, so another asset's values are never
    // returned under this id.
    const QList<HtmlElement> blocks = page.querySelectorAll(u".ac2-asset");
    if (blocks.size() != 1 || blocks.first().attribute(u"data-asset-id") != assetId)
        unexpected();
    const HtmlElement &asset = blocks.first();
    AssetTrackerDetails details;
    details.serialNumber = field(asset, u"Tracker serial number"_s).value_or(QString());
    details.trackerType = field(asset, u"Tracker type"_s).value_or(QString());
    if (superuser) {
        // A value missing from the page is stored as an empty text, which keeps it apart from the
        // unset optional that other users get.
        details.simIccid = field(asset, u"SIM ICCID"_s).value_or(QString());
        details.simPhoneNumber = field(asset, u"SIM phone number"_s).value_or(QString());
    }
    for (const HtmlElement &button :
         asset.querySelectorAll(u".ac2-asset__hotbar button.ac2-hot[onclick]")) {
        const QRegularExpressionMatch match
            = shareAction().match(button.attribute(u"onclick").value_or(QString()));
        // The id in the handler must match as well; a share button for another asset doesn't
        // count.
        if (match.hasMatch() && match.captured(2) == assetId)
            details.canShare = true;
    }
    return details;
}

QString readTrackerImei(const QJsonObject &reply)
{
    const QJsonValue total = reply.value(u"total");
    const QJsonValue missing = reply.value(u"missing");
    const QJsonValue values = reply.value(u"values");
    // toInteger() gives 0 for a fraction, so 1.5 compares unequal and is refused.
    const auto isInteger = [](const QJsonValue &value) {
        return value.isDouble() && value.toDouble() == double(value.toInteger());
    };
    if (reply.value(u"field") != u"imei"_s || !isInteger(total) || total.toInteger() != 1
        || !isInteger(missing) || !values.isArray())
        unexpected();
    const QJsonArray list = values.toArray();
    // With a total of 1 the counts must add up: one value needs `missing` 0, an empty list needs
    // `missing` 1.
    if (list.size() > 1 || missing.toInteger() != 1 - list.size())
        unexpected();
    if (list.isEmpty())
        return {};
    if (!list.first().isString())
        unexpected();
    const QString imei = trackerText(list.first().toString());
    // The reply counted this value as present, so a blank or a placeholder such as "n/a"
    // contradicts it and throws.
    if (imei.isEmpty())
        unexpected();
    return imei;
}

QStringList readTrackerProfileOwners(const HtmlDocument &page, const QUrl &origin)
{
    QStringList owners;
    for (const HtmlElement &frame : page.querySelectorAll(u"iframe[src]")) {
        const QUrl reference(frame.attribute(u"src").value_or(QString()), QUrl::StrictMode);
        if (!reference.isValid())
            continue;
        const QUrl resolved = origin.resolved(reference);
        // Frames that lead elsewhere are skipped, while a history frame with no id, several ids or
        // a malformed one throws.
        if (!sameOrigin(resolved, origin) || !resolved.userInfo().isEmpty()
            || resolved.path() != u"/website-user-history/")
            continue;
        const QStringList values
            = QUrlQuery(resolved).allQueryItemValues(u"website_user_id"_s, QUrl::FullyDecoded);
        if (values.size() != 1 || !isTrackerId(values.first()))
            unexpected();
        if (!owners.contains(values.first()))
            owners.append(values.first());
    }
    return owners;
}

} // namespace detail
