#pragma once

#include "app/prestart_data/store/cache_rows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class AssetCache;

// The fixed rules that decide a pre-start, without storage, network or
// screen: the outcome of a checklist, the qualification (ticket) gate and
// the inductions an operator still owes at an asset's place.

enum class PrestartOutcome { success, successNo, failed };

// "success", "success-no" or "failed", as the submission carries it.
QString prestartOutcomeWireText(PrestartOutcome outcome);

// One answered question as the outcome reads it.
struct PrestartAnswer
{
    std::optional<qint64> questionId;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool answer = false;
    bool stillOperational = false;
};

// Every question with an id counts, answered or not; a question without an
// id counts only when answered; answers to ids not asked are ignored.
PrestartOutcome computePrestartOutcome(const QList<PrestartAnswer> &answers,
                                       const QList<qint64> &questionIds);

// The asset needs tickets and there is nobody to check them against.
struct OperatorUnknown
{
    bool operator==(const OperatorUnknown &) const = default;
};

struct QualificationsMissing
{
    // Any one of the missing tickets would do.
    bool anyOf = false;
    QStringList missing;
    QStringList expired;

    bool operator==(const QualificationsMissing &) const = default;
};

using QualificationRefusal = std::variant<OperatorUnknown, QualificationsMissing>;

// Ids in first-seen order without repeats: the order the refusal lists.
QList<qint64> currentQualificationIds(const QList<HeldQualification> &held, const QDateTime &now);
QList<qint64> coveredByHeld(const QList<qint64> &ids, const QHash<qint64, QList<qint64>> &linked);
QList<qint64> linkedRequirement(const QualificationContext &context);
bool qualificationsUnmet(const QualificationContext &context, const QDateTime &now);
// None when the operator may go on. `names` maps ticket ids to their names.
std::optional<QualificationRefusal> qualificationRefusal(const QualificationContext &context,
                                                         const QHash<qint64, QString> &names,
                                                         const QDateTime &now);

// An induction to complete before the pre-start (a warning, not a refusal).
struct InductionDue
{
    QString name;
    // The last completion has passed its next-due date; false: none on record.
    bool lapsed = false;

    bool operator==(const InductionDue &) const = default;
};

// The requirements that name one of the place's ids at their level and are
// not done or have lapsed, once per induction, sorted by name; nothing at
// all for a place without a site. `names` maps induction ids to names.
QList<InductionDue> inductionsDue(const MachinePlace &place, const QHash<qint64, QString> &names,
                                  const QDateTime &now,
                                  const QList<InductionRequirement> &requirements);

// The inductions due at the cached asset's place for the operator (else
// the last sync's user); none without an operator, the asset or any
// requirement.
QList<InductionDue> inductionsDueFor(const AssetCache &cache, qint64 assetId,
                                     std::optional<qint64> websiteUserId, const QDateTime &now);
