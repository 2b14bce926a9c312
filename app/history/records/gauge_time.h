#pragma once

#include "app/history/records/asset_history_window.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QStringView>

#include <optional>

// The loose readings of history replies, shared by the records, the trips,
// the panels and the live gauges' CAN history.

// An instant from a JSON value: only a non-blank text counts; it is trimmed,
// and a text that ends in neither "Z"/"z" nor a numeric offset (sign, two
// digits, optional colon, two digits) is taken as UTC. It must then be an ISO
// 8601 date or date-time (fractions of a second allowed, kept to the
// microsecond). Numbers (epoch values) and anything else yield nothing.
std::optional<HistoryInstant> gaugeTime(const QJsonValue &value);
// The same rule over a text as UTF-8, as the reply reader meets it.
std::optional<HistoryInstant> gaugeTimeUtf8(QByteArrayView text);

// The time reader of the analysis "trips" section: a non-empty text that ends
// in neither "Z" nor an offset +hh:mm, -hh:mm, +hhmm or -hhmm is taken as UTC;
// then an ISO 8601 instant. Anything else yields nothing.
std::optional<HistoryInstant> historyParseTime(const QJsonValue &value);

// A number of a history reply: a JSON number, or a text that reads as a
// decimal floating-point number (whitespace around it allowed); NaN and the
// infinities count as absent, as does every other value.
std::optional<double> historyNumber(const QJsonValue &value);
std::optional<double> historyNumberUtf8(QByteArrayView text);

// The text form of a JSON value (a number 12 is "12", true is "true");
// nothing for undefined and null.
std::optional<QString> historyText(const QJsonValue &value);

// UTC ISO 8601 with milliseconds, and three more digits when the instant has
// microseconds: "2024-03-04T14:00:00.000Z".
QString historyInstantText(HistoryInstant instant);
