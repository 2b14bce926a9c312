#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The platform's one clock: the time zone it writes its local times in,
// names wherever a page or an endpoint names one, and counts its days
// ("today") by; what it reports for today has all happened by now.

// Australia/Brisbane, which keeps no daylight saving.
QString demoPlatformZoneName();
const QTimeZone &demoPlatformZone();
// The platform's date now.
QDate demoPlatformToday();
// The first instant of `day` in the platform's zone.
QDateTime demoPlatformDayStart(QDate day);
