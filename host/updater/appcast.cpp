/*
 * Turns the XML of an update feed into a list of releases and picks the one to offer. parseAppcast
 * collects each item in an ItemBuilder, whose build step drops items without a usable address or
 * version. newestUpdate then filters that list by system and orders it with compareVersions, which
 * cuts versions into numbers, dots and text and compares them part by part.
 */
#include "host/updater/appcast.h"

#include <QRegularExpression>
#include <QStringView>
#include <QXmlStreamReader>

namespace {

const QString kAppcastNamespace
    = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
const QString kFeedError
    = QStringLiteral("An error occurred in retrieving update information. Please try again later.");

// Matches by namespace address, so the feed may bind any prefix to it.
bool isAppcastElement(const QXmlStreamReader &reader, QStringView name)
{
    return reader.namespaceUri() == kAppcastNamespace && reader.name() == name;
}

QString appcastAttribute(const QXmlStreamAttributes &attributes, const QString &name)
{
    return attributes.value(kAppcastNamespace, name).toString().trimmed();
}

// Gathers one item while its elements are read. Versions may come from the enclosure's attributes
// or from separate elements in either order, so the choice between them waits until build.
struct ItemBuilder
{
    AppcastItem item;
    QString elementVersion;
    QString elementShortVersion;
    bool hasEnclosure = false;

    void readEnclosure(const QXmlStreamAttributes &attributes, const QUrl &feedUrl)
    {
        hasEnclosure = true;
        const QUrl url(attributes.value(QStringLiteral("url")).toString().trimmed(),
                       QUrl::StrictMode);
        // An empty or malformed address must stay invalid so that build drops the item; resolving
        // an empty one would give the feed's own address. A relative "app.tar" in a feed at
        // "/updates/appcast.xml" becomes "/updates/app.tar".
        item.url = url.isValid() ? feedUrl.resolved(url) : QUrl();
        bool ok = false;
        const qint64 length = attributes.value(QStringLiteral("length")).toLongLong(&ok);
        // A missing, unreadable or negative length counts as not given.
        item.length = ok && length >= 0 ? length : -1;
        item.version = appcastAttribute(attributes, QStringLiteral("version"));
        item.shortVersion = appcastAttribute(attributes, QStringLiteral("shortVersionString"));
        item.edSignature = appcastAttribute(attributes, QStringLiteral("edSignature"));
        item.os = appcastAttribute(attributes, QStringLiteral("os"));
    }

    std::optional<AppcastItem> build()
    {
        // The enclosure's attribute wins; the element only fills a gap.
        if (item.version.isEmpty())
            item.version = elementVersion;
        if (item.shortVersion.isEmpty())
            item.shortVersion = elementShortVersion;
        if (!hasEnclosure || !item.url.isValid() || !isReleaseVersion(item.version))
            return std::nullopt;
        // The dialog names the release by these texts: nothing else gets there.
        if (!item.shortVersion.isEmpty() && !isReleaseVersion(item.shortVersion))
            return std::nullopt;
        return item;
    }
};

enum class PartKind { Number, Separator, Text };

// A run of characters of one kind. The text is a view into the version string, which must outlive
// the part.
struct VersionPart
{
    PartKind kind;
    QStringView text;
};

PartKind kindOf(QChar c)
{
    if (c.isDigit() && c.unicode() < 128)
        return PartKind::Number;
    return c == QLatin1Char('.') ? PartKind::Separator : PartKind::Text;
}

// "1.0b1" becomes "1", ".", "0", "b", "1". A dot always stands alone, so two dots in a row give
// two parts, and an empty version gives none.
QList<VersionPart> splitVersion(QStringView version)
{
    QList<VersionPart> parts;
    qsizetype start = 0;
    // Here i is the end of the part that begins at start; running up to size() itself closes the
    // last part.
    for (qsizetype i = 1; i <= version.size(); ++i) {
        const PartKind kind = kindOf(version.at(start));
        const bool ends
            = i == version.size() || kindOf(version.at(i)) != kind || kind == PartKind::Separator;
        if (!ends)
            continue;
        parts.append({kind, version.sliced(start, i - start)});
        start = i;
    }
    return parts;
}

// Numbers of any length, compared by value.
int compareNumbers(QStringView a, QStringView b)
{
    // Leading zeros go, but one digit stays so that "000" is still "0". After that the longer
    // number is the larger one, and equal lengths order digit by digit; nothing is converted, so
    // nothing can overflow.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.sliced(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.sliced(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int compareParts(const VersionPart &a, const VersionPart &b)
{
    if (a.kind == b.kind) {
        switch (a.kind) {
        case PartKind::Number:
            return compareNumbers(a.text, b.text);
        case PartKind::Text:
            // Case-sensitive order by character, which puts "b" before "rc".
            return a.text.compare(b.text);
        case PartKind::Separator:
            return 0;
        }
    }
    // A number or separator against text: the text is a pre-release mark.
    if (b.kind == PartKind::Text)
        return 1;
    if (a.kind == PartKind::Text)
        return -1;
    // A number against a separator: the number carries on the version.
    return a.kind == PartKind::Number ? 1 : -1;
}

} // namespace

bool isReleaseVersion(const QString &version)
{
    // The pattern alone would allow 49 characters of numbers and dots (five times nine digits and
    // four dots), so the length limit is a rule of its own.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{1,9}(?:\\.[0-9]{1,9}){0,4}(?:[A-Za-z][A-Za-z0-9]*)?")));
    return version.size() <= 32 && pattern.match(version).hasMatch();
}

QList<AppcastItem> parseAppcast(const QByteArray &xml, const QUrl &feedUrl)
{
    QXmlStreamReader reader(xml);
    QList<AppcastItem> items;
    std::optional<ItemBuilder> current;
    while (!reader.atEnd()) {
        reader.readNext();
        // Ends are handled before starts: the finished item is built and cleared, so that elements
        // between items are not credited to it.
        if (reader.isEndElement() && current && reader.name() == u"item"
            && reader.namespaceUri().isEmpty()) {
            if (auto item = current->build())
                items.append(*item);
            current.reset();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"item" && reader.namespaceUri().isEmpty()) {
            current.emplace();
        } else if (!current) {
            // Outside an item nothing is taken, which keeps the channel's own title out of the
            // releases.
            continue;
        } else if (reader.name() == u"title" && reader.namespaceUri().isEmpty()) {
            // readElementText moves on to the closing tag and raises a reader error if it meets a
            // child element, which then fails the whole feed.
            current->item.title = reader.readElementText().trimmed();
        } else if (reader.name() == u"enclosure" && reader.namespaceUri().isEmpty()) {
            current->readEnclosure(reader.attributes(), feedUrl);
        } else if (isAppcastElement(reader, u"version")) {
            current->elementVersion = reader.readElementText().trimmed();
        } else if (isAppcastElement(reader, u"shortVersionString")) {
            current->elementShortVersion = reader.readElementText().trimmed();
        }
    }
    // Checked after the loop because an error also ends it. Items read before the error are
    // discarded with the exception.
    if (reader.hasError())
        throw UpdaterException(kFeedError);
    return items;
}

int compareVersions(const QString &a, const QString &b)
{
    const QList<VersionPart> left = splitVersion(a);
    const QList<VersionPart> right = splitVersion(b);
    // Parts present in both versions decide first: "1.10" against "1.9" is settled at the third
    // part, 10 against 9.
    const qsizetype shared = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (const int order = compareParts(left.at(i), right.at(i)); order != 0)
            return order < 0 ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    const bool leftLonger = left.size() > right.size();
    const VersionPart &next = leftLonger ? left.at(shared) : right.at(shared);
    // "1.0b1" is before "1.0", but "1.0.1" is after it.
    const bool longerIsNewer = next.kind != PartKind::Text;
    // For "1.0b1" against "1.0" the left is longer and its next part is text, so longer is not
    // newer and the result is -1. For "1.0.1" the next part is a dot, and the result is 1.
    return leftLonger == longerIsNewer ? 1 : -1;
}

std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items,
                                        const QString &currentVersion)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : items) {
        // An exact, case-sensitive match; an item that names no system is kept.
        if (!item.os.isEmpty() && item.os != u"linux")
            continue;
        if (compareVersions(item.version, currentVersion) <= 0)
            continue;
        // Strictly newer, so of two items with equal versions the first in the feed stays.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = item;
    }
    return newest;
}
