#pragma once

#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_statistics.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// A hub reply's body as the object its records read: the object
// LiveMapApi::decodeJson makes of the same bytes (integers that fit 64 bits
// as integers, other numbers as doubles, a repeated key's last value), read
// with simdjson in a fraction of the time Qt's reader takes over the long
// texts of an inbox page. A body the parse does not take whole as an object
// goes the platform client's own way, its check then Qt's reader, so it is
// refused (LiveMapException) or read exactly as before.
QJsonObject readNativeHubReply(const QByteArray &body);

// A reply that holds a list of inbox items, read as above but for that
// list: its items' members go straight to their values, with no Qt object
// made of each item on the way. `object` lacks the list when `items` has it.
struct NativeHubItemsReply
{
    QJsonObject object;
    std::optional<NativeInboxItemRows> items;
};

// An inbox page, its items in "items".
NativeHubItemsReply readNativeInboxReply(const QByteArray &body);
// An alert's statistics, read as above but for its long lists and maps
// (the days, weekdays, hours, heatmap, repeat groups, assets, counters,
// time labels and the timeline's items), which go to `values`. `object`
// lacks what `values` has.
struct NativeStatisticsReply
{
    QJsonObject object;
    std::optional<NativeStatisticsValues> values;
};

NativeStatisticsReply readNativeStatisticsReply(const QByteArray &body);
