#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The texts asset control writes numbers and ages in.

// "—" for none or a value that is not finite; from 1e15 up, two fraction
// digits in exponent form ("1.00e+15"); otherwise rounded to one decimal,
// thousands grouped with commas and a ".0" left out: 1234567 reads
// "1,234,567", 12.34 "12.3", 0.95 "1".
QString assetControlNumber(std::optional<double> value);
// How long ago `time` was at `now`, counts truncated: "just now" (also for
// a time after `now`), "5 min ago", "3 h ago", "2 d ago".
QString assetControlAge(const QDateTime &time, const QDateTime &now);
// The time from `from` to `to` in whole units: "less than a minute"
// (also backwards), "59 min", "1 h 5 min", "1 day", "3 days".
QString assetControlElapsed(const QDateTime &from, const QDateTime &to);
// The same followed by " ago".
QString assetControlAgo(const QDateTime &from, const QDateTime &to);
