#pragma once

#include "app/native_hub/native_hub_records.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

// An alert's statistics: the query the screen asks with and the platform's
// reply, checked field by field, for internal consistency and against the
// query it answers. Every fault throws LiveMapFormatException with a fixed
// message; nothing is kept of a refused reply.

// What the statistics screen asks for; built afresh for every request.
struct NativeStatisticsQuery
{
    QString scope = QStringLiteral("asset");
    QString clientId = QStringLiteral("all");
    QString range = QStringLiteral("30d");
    QString clock = QStringLiteral("occurrence");
    std::optional<QString> timezone;
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QString> timelineBefore;
    int repeatGapMinutes = 30;
    int timelineLimit = 20;
    std::optional<QDateTime> asOf;

    // The request's query parameters, in the platform's order, once the
    // query is valid for `action`.
    QList<std::pair<QString, QString>>
    parameters(const NativeNotificationStatisticsAction &action) const;
};

// Counter name to count, in the reply's key order.
using NativeStatisticsCounters = QList<std::pair<QString, int>>;

int nativeStatisticsCounter(const NativeStatisticsCounters &counters, const QString &name);

struct NativeStatisticsContext
{
    QString eventId;
    QString notificationId;
    QString assetId;
    QString notificationName;
    QString assetName;
    std::optional<QString> clientId;
};

struct NativeStatisticsDay
{
    QString date;
    int count = 0;
};

struct NativeStatisticsWeekday
{
    int weekday = 0;
    int count = 0;
    double equivalentDays = 0;
    std::optional<double> averagePerDay;
};

struct NativeStatisticsHour
{
    int hour = 0;
    int count = 0;
};

struct NativeStatisticsCell
{
    int weekday = 0;
    int hour = 0;
    int count = 0;
};

struct NativeStatisticsAsset
{
    QString assetId;
    QString assetName;
    int count = 0;
};

struct NativeStatisticsRepeatGroup : NativeStatisticsAsset
{
    QDateTime start;
    QDateTime end;
};

struct NativeStatisticsResponseTimes
{
    int respondedEvents = 0;
    std::optional<double> medianSeconds;
    std::optional<double> p90Seconds;
};

struct NativeStatisticsTimelineItem
{
    NativeInboxItem item;
    QDateTime recordedAt;
    std::optional<QDateTime> submittedAt;
};

// A statistics list entry's members as sent (a day, weekday, hour, heatmap
// cell, asset or repeat group), each Undefined when missing (a repeated
// member counts as sent last), for the reply reader to fill without making
// a Qt object of the entry first.
struct NativeStatisticsEntryValues
{
    QJsonValue date {QJsonValue::Undefined};
    QJsonValue count {QJsonValue::Undefined};
    QJsonValue weekday {QJsonValue::Undefined};
    QJsonValue hour {QJsonValue::Undefined};
    QJsonValue dayOccurrences {QJsonValue::Undefined};
    QJsonValue equivalentDays {QJsonValue::Undefined};
    QJsonValue averagePerDay {QJsonValue::Undefined};
    QJsonValue assetId {QJsonValue::Undefined};
    QJsonValue assetName {QJsonValue::Undefined};
    QJsonValue start {QJsonValue::Undefined};
    QJsonValue end {QJsonValue::Undefined};

    // Where a member of that key goes; none for a key no reader reads.
    QJsonValue *slot(QByteArrayView key);
};

// A statistics list as read from its text: the member itself when it is no
// list, else each entry's values, or the entry as sent when it is no object.
struct NativeStatisticsRows
{
    QJsonValue other {QJsonValue::Undefined};
    bool list = false;
    QList<std::variant<NativeStatisticsEntryValues, QJsonValue>> rows;
};

// A map of the reply (counters, time labels) as read from its text: the
// member itself when it is no object, else its members in the order sent,
// repeated keys included.
struct NativeStatisticsMembers
{
    QJsonValue other {QJsonValue::Undefined};
    bool object = false;
    QList<std::pair<QString, QJsonValue>> members;
};

// The reply's long lists and maps, taken out of its object by the reply
// reader; each is as a missing member (Undefined) when the reply has none.
struct NativeStatisticsValues
{
    static constexpr std::array<std::string_view, 6> kDeliveryGroups {
        "email", "sms", "decisions", "push_attempts", "routes", "coverage"};

    NativeStatisticsRows daily;
    NativeStatisticsRows previousDaily;
    NativeStatisticsRows weekdays;
    NativeStatisticsRows hours;
    NativeStatisticsRows heatmap;
    // "repeats"."top_groups"
    NativeStatisticsRows topGroups;
    NativeStatisticsRows assets;
    // "engagement"."current"
    NativeStatisticsMembers engagement;
    // "delivery"'s groups, in the order of kDeliveryGroups.
    std::array<NativeStatisticsMembers, 6> delivery;
    NativeStatisticsMembers timeLabels;
    // "timeline"."items"
    NativeInboxItemRows timelineItems;

    // The same, of a reply's Qt object.
    static NativeStatisticsValues of(const QJsonObject &json);
};

struct NativeNotificationStatistics
{
    NativeStatisticsContext context;
    QJsonObject selection;
    QDateTime start;
    QDateTime end;
    QDateTime previousStart;
    QDateTime previousEnd;
    bool partialDays = false;
    int recordedEvents = 0;
    int previousRecordedEvents = 0;
    int affectedAssets = 0;
    double averagePerDay = 0;
    std::optional<QDateTime> lastEventAt;
    std::optional<double> changePercent;
    QList<NativeStatisticsDay> daily;
    QList<NativeStatisticsDay> previousDaily;
    QList<NativeStatisticsWeekday> weekdays;
    QList<NativeStatisticsHour> hours;
    QList<NativeStatisticsCell> heatmap;
    int repeatGroups = 0;
    int repeatEvents = 0;
    int largestGroup = 0;
    int gapMinutes = 0;
    QList<NativeStatisticsRepeatGroup> topGroups;
    QList<NativeStatisticsAsset> assets;
    NativeStatisticsCounters engagement;
    std::optional<QDateTime> trackingStartedAt;
    int eligibleEvents = 0;
    int historicalNotRecorded = 0;
    NativeStatisticsResponseTimes firstRead;
    NativeStatisticsResponseTimes firstAck;
    // Group name ("email", "sms", "decisions", "push_attempts", "routes",
    // "coverage") to its counters.
    QMap<QString, NativeStatisticsCounters> delivery;
    QList<NativeStatisticsTimelineItem> timeline;
    std::optional<QString> nextBefore;
    int timelineLimit = 0;
    QStringList notices;
    int intervalCount = 0;
    std::optional<double> medianGapSeconds;
    std::optional<double> shortestGapSeconds;
    // UTC instant to the platform's label for it.
    QMap<QDateTime, QString> timeLabels;

    QString timezone() const;
    QDateTime asOf() const;
    // The selection's "today", when the platform sent one.
    std::optional<QString> today() const;

    static NativeNotificationStatistics fromJson(const QJsonObject &json);
    // As above, with the lists and maps `values` holds read from there and
    // not from `json`.
    static NativeNotificationStatistics fromJson(const QJsonObject &json,
                                                 const NativeStatisticsValues &values);
    // "Notification statistics scope changed." unless this answers exactly
    // `query` for `action`.
    void verify(const NativeNotificationStatisticsAction &action,
                const NativeStatisticsQuery &query) const;
};
