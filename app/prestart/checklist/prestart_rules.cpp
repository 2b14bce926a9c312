/*
 * Turns plain data and a given time into pre-start decisions: a checklist's outcome, whether an
 * operator's tickets suffice, and which inductions are owed. The ticket rules build on one
 * another: held tickets are first filtered to current ones, then widened or matched through linked
 * ids, and qualificationRefusal turns the same steps into names to show. No state is kept between
 * calls and the clock is passed in, so equal input gives equal results. inductionsDueFor is the
 * one function here that reads the cache before applying a rule.
 */
#include "app/prestart/checklist/prestart_rules.h"

#include "app/prestart_data/store/asset_cache.h"

#include <algorithm>

namespace {

// A linear search rather than a set, because the callers rely on ids staying in first-seen order.
void appendOnce(QList<qint64> &ids, qint64 id)
{
    if (!ids.contains(id))
        ids.append(id);
}

bool lowerCasedBefore(const QString &a, const QString &b)
{
    return a.toLower() < b.toLower();
}

// A name that is blank after trimming counts as missing, so id 12 without a usable name reads
// "Ticket 12" or "Induction 12", depending on the fallback.
QString nameOr(const QHash<qint64, QString> &names, qint64 id, const QString &fallback)
{
    const QString name = names.value(id).trimmed();
    return name.isEmpty() ? fallback + QString::number(id) : name;
}

QStringList named(const QList<qint64> &ids, const QHash<qint64, QString> &names)
{
    QStringList result;
    for (const qint64 id : ids)
        result.append(nameOr(names, id, QStringLiteral("Ticket ")));
    // Sorted by the text shown, fallbacks included. Being stable, names that differ in case alone
    // keep the order of their ids.
    std::stable_sort(result.begin(), result.end(), lowerCasedBefore);
    return result;
}

std::optional<qint64> placeAt(const MachinePlace &place, InductionLevel level)
{
    switch (level) {
    case InductionLevel::asset:
        return place.assetId;
    case InductionLevel::site:
        return place.siteId;
    case InductionLevel::customer:
        return place.customerId;
    case InductionLevel::client:
        // Leaves the switch for the return below it, which gives the function a result on every
        // path.
        break;
    }
    return place.clientId;
}

} // namespace

QString prestartOutcomeWireText(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QStringLiteral("success");
    case PrestartOutcome::successNo:
        return QStringLiteral("success-no");
    case PrestartOutcome::failed:
        break;
    }
    return QStringLiteral("failed");
}

// One unanswered question or unacceptable "no" fails the whole checklist. With ids 4 and 5 asked
// and 4 answered yes, a missing 5 gives failed; a "no" to 5 that may still operate, and does,
// gives successNo.
PrestartOutcome computePrestartOutcome(const QList<PrestartAnswer> &answers,
                                       const QList<qint64> &questionIds)
{
    QHash<qint64, PrestartAnswer> byId;
    for (const PrestartAnswer &answer : answers) {
        // A later answer to the same id replaces the earlier one.
        if (answer.questionId)
            byId.insert(*answer.questionId, answer);
    }
    QList<std::optional<PrestartAnswer>> judged;
    for (const qint64 id : questionIds) {
        const auto found = byId.constFind(id);
        // An unanswered question is kept as an empty entry, so that the loop below can fail on it
        // instead of passing over it.
        judged.append(found == byId.cend() ? std::nullopt : std::optional<PrestartAnswer>(*found));
    }
    for (const PrestartAnswer &answer : answers) {
        if (!answer.questionId)
            judged.append(answer);
    }
    bool passedWithDefect = false;
    for (const std::optional<PrestartAnswer> &answer : judged) {
        if (!answer)
            return PrestartOutcome::failed;
        if (answer->answer)
            continue;
        if (answer->requiredToBeYes)
            return PrestartOutcome::failed;
        // A "no" passes when both hold: the question allows operation after a "no", and the
        // operator said the asset still operates.
        if (!answer->noStillOperates || !answer->stillOperational)
            return PrestartOutcome::failed;
        // Noted without returning, since a later answer can still fail the checklist.
        passedWithDefect = true;
    }
    return passedWithDefect ? PrestartOutcome::successNo : PrestartOutcome::success;
}

// A ticket that expires exactly at `now` is still current; one without an expiry date is not
// counted as current.
QList<qint64> currentQualificationIds(const QList<HeldQualification> &held, const QDateTime &now)
{
    QList<qint64> ids;
    for (const HeldQualification &qualification : held) {
        if (qualification.expiry && *qualification.expiry >= now)
            appendOnce(ids, qualification.qualificationId);
    }
    return ids;
}

// Adds the ids linked directly to each held ticket and goes no further: if 1 links to 2 and 2 to
// 3, holding 1 covers 1 and 2.
QList<qint64> coveredByHeld(const QList<qint64> &ids, const QHash<qint64, QList<qint64>> &linked)
{
    QList<qint64> covered;
    for (const qint64 id : ids) {
        appendOnce(covered, id);
        for (const qint64 sub : linked.value(id))
            appendOnce(covered, sub);
    }
    return covered;
}

QList<qint64> linkedRequirement(const QualificationContext &context)
{
    QList<qint64> ids;
    for (const qint64 id : context.requiredIds) {
        appendOnce(ids, id);
        const auto direct = context.direct.constFind(id);
        // An entry in `direct` replaces the one in `linked`, even when its list is empty.
        const QList<qint64> subs
            = direct != context.direct.cend() ? *direct : context.linked.value(id);
        for (const qint64 sub : subs)
            appendOnce(ids, sub);
    }
    return ids;
}

// Two readings of the requirement. With includeLinked, one current ticket among the required ids
// and their linked ids is enough; otherwise each required id must be covered. If 1 and 2 are
// required and 1 links to 2, holding 1 meets both readings, while holding an unlinked 2 meets the
// first alone.
bool qualificationsUnmet(const QualificationContext &context, const QDateTime &now)
{
    if (context.requiredIds.isEmpty())
        return false;
    // An unknown holder is treated as holding nothing, so a requirement is then unmet.
    const QList<qint64> current
        = currentQualificationIds(context.held.value_or(QList<HeldQualification>()), now);
    if (context.includeLinked) {
        const QList<qint64> anyOf = linkedRequirement(context);
        return std::none_of(anyOf.cbegin(), anyOf.cend(),
                            [&](qint64 id) { return current.contains(id); });
    }
    const QList<qint64> covered = coveredByHeld(current, context.linked);
    return std::any_of(context.requiredIds.cbegin(), context.requiredIds.cend(),
                       [&](qint64 id) { return !covered.contains(id); });
}

std::optional<QualificationRefusal> qualificationRefusal(const QualificationContext &context,
                                                         const QHash<qint64, QString> &names,
                                                         const QDateTime &now)
{
    if (context.requiredIds.isEmpty())
        return std::nullopt;
    // Tested before the general check, which would report an unknown operator as one with missing
    // tickets.
    if (!context.held)
        return OperatorUnknown {};
    if (!qualificationsUnmet(context, now))
        return std::nullopt;
    const QList<qint64> current = currentQualificationIds(*context.held, now);
    QList<qint64> missing;
    if (context.includeLinked) {
        // Nothing in this list is current, or the requirement would have been met, so the whole
        // list can be named as missing.
        missing = linkedRequirement(context);
    } else {
        const QList<qint64> covered = coveredByHeld(current, context.linked);
        for (const qint64 id : context.requiredIds) {
            if (!covered.contains(id))
                appendOnce(missing, id);
        }
    }
    QList<qint64> expired;
    for (const HeldQualification &qualification : *context.held) {
        // A ticket held twice, once expired and once current, is not listed as expired.
        if (qualification.expiry && *qualification.expiry < now
            && !current.contains(qualification.qualificationId))
            appendOnce(expired, qualification.qualificationId);
    }
    return QualificationsMissing {context.includeLinked, named(missing, names),
                                  named(expired, names)};
}

QList<InductionDue> inductionsDue(const MachinePlace &place, const QHash<qint64, QString> &names,
                                  const QDateTime &now,
                                  const QList<InductionRequirement> &requirements)
{
    QList<InductionDue> due;
    if (!place.siteId)
        return due;
    QList<qint64> recorded;
    for (const InductionRequirement &requirement : requirements) {
        // A level for which the place has no id does not match a requirement that names one.
        if (placeAt(place, requirement.level) != requirement.placeId)
            continue;
        if (requirement.nextDue && *requirement.nextDue >= now)
            continue;
        // Dates still ahead were skipped above, so a date here is a past one; without a date there
        // is no completion on record.
        const bool lapsed = requirement.nextDue.has_value();
        const qsizetype at = recorded.indexOf(requirement.inductionId);
        if (at >= 0) {
            // A repeated induction keeps one entry, and the last matching requirement decides
            // whether it reads as lapsed. `at` fits both lists because they grow together.
            due[at].lapsed = lapsed;
            continue;
        }
        recorded.append(requirement.inductionId);
        due.append({nameOr(names, requirement.inductionId, QStringLiteral("Induction ")), lapsed});
    }
    // Sorted after the loop, since sorting earlier would break the shared positions of `recorded`
    // and `due`.
    std::stable_sort(due.begin(), due.end(), [](const InductionDue &a, const InductionDue &b) {
        return lowerCasedBefore(a.name, b.name);
    });
    return due;
}

QList<InductionDue> inductionsDueFor(const AssetCache &cache, qint64 assetId,
                                     std::optional<qint64> websiteUserId, const QDateTime &now)
{
    const std::optional<InductionContext> context = cache.inductionContext(assetId, websiteUserId);
    if (!context)
        return {};
    return inductionsDue(context->place, context->names, now, context->requirements);
}
