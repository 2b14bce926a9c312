#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The words every maintenance screen shares. Each routine takes any JSON
// value and never fails: a missing or malformed value gives a fallback.
// Dates read in the device's local time zone; the current date, where a
// text depends on it, is an argument.

inline const QString kMaintenanceNoValue = QStringLiteral("\u2014");

// Nothing is the empty text, booleans "Yes" and "No", reals keep a fraction
// ("3.0"), anything else its plain text.
QString maintenanceText(const MaintenanceValue &value);
// Grouped with ",", at most `maximumFractionDigits` (0..8) digits without
// trailing zeros, "−" (U+2212) for negatives that do not round to zero.
QString maintenanceNumber(const MaintenanceValue &value,
                          const QString &fallback = kMaintenanceNoValue,
                          int maximumFractionDigits = 2);
// "$1,234.50", "−$1,234.50".
QString maintenanceCurrency(const MaintenanceValue &value);
// "5 Jan 2026".
QString maintenanceDate(const MaintenanceValue &value,
                        const QString &fallback = kMaintenanceNoValue);
// "5 Jan 2026 · 3:07 pm"; a bare date gives the date alone.
QString maintenanceDateTime(const MaintenanceValue &value,
                            const QString &fallback = kMaintenanceNoValue);
// "hours", "km", "time" or empty, from "kind", "interval_kind" or
// "interval_type".
QString maintenanceServiceKind(const MaintenanceValue &map);
// "1,250 h", "15,000.5 km", or a date for "time".
QString maintenanceReading(const MaintenanceValue &value, const QString &kind,
                           const QString &fallback = kMaintenanceNoValue,
                           int maximumFractionDigits = 2);
// "After 250 h", "Every 6 months", intervals joined with " → ".
QString maintenanceIntervalSummary(const MaintenanceValue &map);
QString maintenanceChoiceLabel(const MaintenanceValue &id, const QList<MaintenanceChoice> &choices,
                               const QString &fallback);
QString maintenanceAssignee(const MaintenanceRecord &record, const MaintenanceBootstrap *bootstrap);
QString maintenanceGuideName(const MaintenanceRecord &record,
                             const MaintenanceBootstrap *bootstrap);
// "WO-17", "R-7"; other texts unchanged; "—" for none.
QString maintenanceDisplayId(MaintenanceSection section, const MaintenanceValue &id);
QString maintenanceServiceStatus(const MaintenanceValue &data,
                                 const QString &fallback = QStringLiteral("Open"),
                                 QDate today = QDate::currentDate());
QString maintenanceServiceDueSummary(const MaintenanceValue &data,
                                     QDate today = QDate::currentDate());
// Characters still allowed for service notes after the existing ones.
int maintenanceServiceNoteRoom(const MaintenanceValue &notes);
// The check of service notes added to a notification's notes (`appended`
// when it has some), on the trimmed text; none when it passes.
std::optional<QString> maintenanceServiceNotesError(const QString &notes, int room, bool appended);
QStringList maintenanceRecordMetadata(const MaintenanceRecord &record,
                                      const MaintenanceBootstrap *bootstrap,
                                      QDate today = QDate::currentDate());
QString maintenanceActionLabel(const QString &action);

// The presentation of a section.
struct MaintenanceSectionText
{
    MaintenanceSection section;
    // "Work orders", and "Orders" where space is short.
    QString title;
    QString shortLabel;
    // A CV icon ligature.
    QString icon;
    QString tagline;
    QString createLabel;
    // "WO", "G", "P", "SN", "R".
    QString idPrefix;
};
const MaintenanceSectionText &maintenanceSectionText(MaintenanceSection section);
// The section's quick filters, key and label, in their order.
QList<QPair<QString, QString>> maintenanceSectionFilters(MaintenanceSection section);

// A list's loaded counts: "12 records loaded · 3 coming up"; the records
// part shows when any loaded or nothing is coming up, the upcoming part
// when anything is.
QString maintenanceLoadedText(qsizetype records, qsizetype upcoming = 0);

// Status tones of every maintenance screen.
enum class MaintenanceTone { red, amber, green, neutral };
QColor maintenanceToneColour(MaintenanceTone tone, const QColor &neutral);
// The tone of a status text ("awaiting_parts" and "Awaiting parts" alike).
MaintenanceTone maintenanceStatusTone(const QString &status);
// The contrast ratio of two colours (WCAG 2.0).
double maintenanceContrast(const QColor &a, const QColor &b);
// The text colour of a status pill of `tone` on a card of `card` (itself
// over white on the light theme, over 0xFF343434 otherwise): the tone,
// moved towards black (light) or white in 1/20 steps until the contrast
// reaches 4.5.
QColor maintenanceStatusTextColour(const QColor &tone, const QColor &card, bool light);
