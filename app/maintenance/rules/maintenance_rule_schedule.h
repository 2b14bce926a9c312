#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <stdexcept>

// The editable schedule of a maintenance rule: its bases (engine hours,
// distance, calendar), each with interval rows, and the wire form of a rule
// write. Codes are those of the stored schedule: kinds "hours", "km",
// "time"; modes "after", "every"; time units "days", "weeks", "months",
// "years"; tolerance units "0" days, "1" weeks, "2" months.

// A value of the draft that the editor's field checks should have refused;
// carries the offending text.
class MaintenanceRuleFormatError : public std::runtime_error
{
public:
    explicit MaintenanceRuleFormatError(const QString &text)
        : std::runtime_error(text.toStdString())
    { }
};

// The number a typed text holds: an integer or a decimal with an optional
// sign, point and exponent, after trimming; none otherwise.
std::optional<double> maintenanceRuleNumber(const QString &text);

// "Engine hours", "Distance", "Calendar".
QString maintenanceRuleKindLabel(const QString &kind);

struct MaintenanceRuleIntervalDraft
{
    QString mode = QStringLiteral("after");
    QString timeUnit = QStringLiteral("days");
    QString value;
    // Ordered by code unit, as the wire form sends them.
    std::set<QString> guideIds;
    QStringList newGuides;
};

struct MaintenanceRuleBasisDraft
{
    explicit MaintenanceRuleBasisDraft(QString kind);

    QString kind;
    std::optional<QString> meterInput;
    std::optional<QString> savedMeterInput;
    // The last service of a meter kind; never set on a copy.
    std::optional<MaintenanceValue> lastService;
    QString toleranceUnit = QStringLiteral("0");
    // The local calendar day a calendar basis starts on.
    std::optional<QDate> startDate;
    std::optional<QString> savedStartText;
    QString baseline;
    QString tolerance;
    QList<MaintenanceRuleIntervalDraft> intervals;
    bool timelineOpen = false;

    bool calendar() const { return kind == u"time"; }
    QString label() const { return maintenanceRuleKindLabel(kind); }
    QString unit() const
    {
        return kind == u"hours" ? QStringLiteral("hrs") : QStringLiteral("kms");
    }
    // An unchanged day goes back exactly as the server sent it; a new one
    // as UTC of the local midnight.
    std::optional<QString> startToSave() const;
};

class MaintenanceRuleScheduleDraft : public QObject
{
    Q_OBJECT

public:
    explicit MaintenanceRuleScheduleDraft(QObject *parent = nullptr);

    QList<MaintenanceRuleBasisDraft> &bases() { return m_bases; }
    const QList<MaintenanceRuleBasisDraft> &bases() const { return m_bases; }
    MaintenanceRuleBasisDraft *basis(const QString &kind);
    const MaintenanceRuleBasisDraft *basis(const QString &kind) const;

    bool repeat = true;
    bool catchUp = false;
    std::optional<MaintenanceRuleMeters> meters;
    std::optional<QString> savedAssetId;
    bool readingsKnown = true;

    // Reads a rule record's data; never fails: malformed parts are skipped
    // or take their defaults.
    void load(const MaintenanceValue &data, bool copying);
    // The "bases" of a rule write. Throws MaintenanceRuleFormatError for a
    // value that is no number (or no whole number where one is needed), and
    // std::logic_error for a basis without rows.
    MaintenanceValue payload() const;

    bool has(const QString &kind) const;
    void setKind(const QString &kind, bool on);
    // The schedule-level problem, or none.
    std::optional<QString> problem() const;
    void useMeters(std::optional<MaintenanceRuleMeters> meters, bool readingsKnown = true);
    std::optional<MaintenanceRuleMeter> meterFor(const MaintenanceRuleBasisDraft &basis) const;
    std::optional<double> readingFor(const MaintenanceRuleBasisDraft &basis) const;

    // Tells the listeners; the step calls it after editing a basis itself.
    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    void sortBases();

    QList<MaintenanceRuleBasisDraft> m_bases;
};

// The due text of one interval row. `today` is the local day.
struct MaintenanceRuleDueInput
{
    QString kind;
    std::optional<MaintenanceValue> lastService;
    std::optional<double> interval;
    std::optional<double> reading;
    std::optional<QDate> startDate;
    std::optional<double> baseline;
    QString timeUnit = QStringLiteral("days");
    QString mode = QStringLiteral("after");
    double tolerance = 0;
    QString toleranceUnit = QStringLiteral("0");
};
QString maintenanceRuleDueAt(const MaintenanceRuleDueInput &input,
                             QDate today = QDate::currentDate());
// The due text of row `row` of `basis` in `draft`.
QString maintenanceRuleDueAt(const MaintenanceRuleScheduleDraft &draft,
                             const MaintenanceRuleBasisDraft &basis, qsizetype row,
                             QDate today = QDate::currentDate());

// Up to 8 coming services of a meter basis from the known reading.
QList<MaintenanceRuleTimelinePoint>
maintenanceRuleTimelinePreview(const MaintenanceRuleBasisDraft &basis,
                               const QList<MaintenanceChoice> &guides, bool repeat, double reading);
