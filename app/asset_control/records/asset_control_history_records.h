#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// An asset's two histories as read from the platform: the change log of
// its record and the device log of its tracker's reports. Readers refuse a
// reply that breaks a rule with AssetControlFormatException "Invalid asset
// history data.".

enum class AssetControlHistoryKind {
    changes,
    deviceLog,
};

// An optional range of calendar days ("2024-03-05"). Throws
// AssetControlArgumentException "Invalid history date." for a day that is
// not canonical or outside 1900 to 2999, and "The history end must follow
// its start." when `to` comes before `from`.
class AssetControlHistoryDates
{
public:
    AssetControlHistoryDates() = default;
    AssetControlHistoryDates(std::optional<QString> from, std::optional<QString> to);

    // Year (four digits), month and day, from the date's own fields.
    static QString day(const QDate &date);

    const std::optional<QString> &from() const { return m_from; }
    const std::optional<QString> &to() const { return m_to; }
    // "date_from" and "date_to", each when given.
    QList<QPair<QString, QString>> query() const;
    // Throws the argument error "Choose up to 31 calendar days." for a range
    // of more than 31 days, both ends included.
    void validateDeviceRange() const;

    friend bool operator==(const AssetControlHistoryDates &, const AssetControlHistoryDates &)
        = default;

private:
    std::optional<QString> m_from;
    std::optional<QString> m_to;
};

// The change log's filter: author (trimmed, printable), author kind (""
// any, "people" or "system"), record group, field and days.
class AssetControlChangesFilter
{
public:
    AssetControlChangesFilter() = default;
    // Throws AssetControlArgumentException "Use a printable history author
    // filter." for a control character in the author, "Unknown change
    // author filter." for another kind; an overlong value is the format
    // error.
    AssetControlChangesFilter(QString who, QString kind = {}, QString what = {}, QString field = {},
                              AssetControlHistoryDates dates = {});

    const QString &who() const { return m_who; }
    const QString &kind() const { return m_kind; }
    const QString &what() const { return m_what; }
    const QString &field() const { return m_field; }
    const AssetControlHistoryDates &dates() const { return m_dates; }
    // "who", "kind", "what", "field" when not empty, then the days.
    QList<QPair<QString, QString>> query() const;

    friend bool operator==(const AssetControlChangesFilter &, const AssetControlChangesFilter &)
        = default;

private:
    QString m_who;
    QString m_kind;
    QString m_what;
    QString m_field;
    AssetControlHistoryDates m_dates;
};

struct AssetControlHistoryChoice
{
    QString key;
    QString label;
};

struct AssetControlChangeRow
{
    QString label;
    QJsonValue before;
    QJsonValue after;
    QStringList added;
    QStringList removed;
};

struct AssetControlChange
{
    QString id;
    QString actor;
    QString actorKindLabel;
    QString source;
    QString summary;
    QString action;
    QString objectLabel;
    bool legacy = false;
    bool detailsTruncated = false;
    std::optional<QDateTime> occurredAt;
    QList<AssetControlChangeRow> rows;
    // Attachment names; downloading them is the web page's.
    QStringList files;
};

struct AssetControlChangesPage
{
    QString assetId;
    QString timezone;
    std::optional<QString> clientId;
    QList<AssetControlChange> items;
    int page = 1;
    std::optional<int> nextPage;
    std::optional<QDateTime> startedAt;
    QList<AssetControlHistoryChoice> fieldChoices;
    QList<AssetControlHistoryChoice> recordGroups;

    static AssetControlChangesPage fromJson(const QJsonObject &json);
};

struct AssetControlDeviceLogColumn
{
    QString key;
    QString label;
    QString type;
    bool defaultVisible = false;

    // "dt" and "datetime".
    bool isDateTime() const;
};

struct AssetControlDeviceLogRecord
{
    QString id;
    std::optional<QDateTime> recordedAt;
    // In the reply's key order.
    QList<QPair<QString, QJsonValue>> values;
    QList<QPair<QString, QString>> displayValues;

    QJsonValue value(const QString &key) const;
    std::optional<QString> displayValue(const QString &key) const;
};

struct AssetControlDeviceLogPage
{
    QString assetId;
    QString timezone;
    QString backend;
    std::optional<QString> clientId;
    std::optional<QString> trackerId;
    std::optional<QString> nextCursor;
    QList<AssetControlDeviceLogColumn> columns;
    QList<AssetControlDeviceLogRecord> items;

    static AssetControlDeviceLogPage fromJson(const QJsonObject &json);
};

// A stored value for people: "Not recorded" for null or empty text, "Yes"
// and "No", list items joined by ", ", otherwise its plain text.
QString assetControlHistoryValue(const QJsonValue &value);
