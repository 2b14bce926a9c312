/*
 * Turns one saved page into JSON and back. Reading either yields a complete entry or throws, so a
 * partly read entry never reaches the caller. Writing builds one ordered text, and the object form
 * is parsed back from that text, so both hold the same members.
 */
#include "app/saved_tabs/records/saved_tab_entry.h"

#include "app/saved_tabs/records/saved_tabs_format_exception.h"
#include "app/saved_tabs/records/saved_tabs_json.h"
#include "app/storage/ordered_json.h"

#include <QJsonDocument>

SavedTabEntry SavedTabEntry::fromJson(const QJsonObject &json)
{
    const QString urlText = SavedTabsJson::text(json, u"url", kMaxUrl, u"page address");
    const QJsonValue target = json.value(u"target_website_user_id");
    const QJsonValue colour = json.value(u"colour");
    // Absent and null both mean "not given"; a value of the wrong type is still an error.
    const bool hasTarget = !target.isUndefined() && !target.isNull();
    const bool hasColour = !colour.isUndefined() && !colour.isNull();
    // Must precede the conversions below: target 0 fails, and the colour limit keeps the quint32
    // cast lossless, e.g. 4294901760 becomes 0xFFFF0000.
    if ((hasTarget && !SavedTabsJson::isIntegerIn(target, 1, kMaxTargetWebsiteUserId))
        || (hasColour && !SavedTabsJson::isIntegerIn(colour, 0, 4294967295LL)))
        throw SavedTabsFormatException(QStringLiteral("Invalid saved tab identity."));
    SavedTabEntry entry;
    entry.id = SavedTabsJson::text(json, u"id", kMaxId, u"tab identifier");
    entry.title = SavedTabsJson::text(json, u"title", kMaxTitle, u"tab title");
    // StrictMode reports malformed text as invalid, where QUrl's default mode would try to repair
    // it.
    entry.url = QUrl(urlText, QUrl::StrictMode);
    if (!entry.url.isValid())
        throw SavedTabsFormatException(entry.url.errorString());
    entry.userName = SavedTabsJson::optionalText(json, u"user_name", kMaxUserName, u"user name");
    if (hasTarget)
        entry.targetWebsiteUserId = target.toInteger();
    if (hasColour)
        entry.colour = quint32(colour.toInteger());
    return entry;
}

QByteArray SavedTabEntry::toJsonText() const
{
    OrderedJsonMembers members {
        {QStringLiteral("id"), jsonString(id)},
        {QStringLiteral("title"), jsonString(title)},
        {QStringLiteral("url"), jsonString(url.toString(QUrl::FullyEncoded))},
    };
    if (targetWebsiteUserId)
        members.append(
            {QStringLiteral("target_website_user_id"), QByteArray::number(*targetWebsiteUserId)});
    if (userName)
        members.append({QStringLiteral("user_name"), jsonString(*userName)});
    if (colour)
        members.append({QStringLiteral("colour"), QByteArray::number(*colour)});
    return orderedJsonObject(members);
}

QJsonObject SavedTabEntry::toJson() const
{
    // QJsonObject sorts its keys, so the member order holds only in the text form.
    return QJsonDocument::fromJson(toJsonText()).object();
}
