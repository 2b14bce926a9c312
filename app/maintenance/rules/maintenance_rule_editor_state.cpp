/*
 * Fills the rule editor's fields from a stored record, checks them step by step and writes them
 * through the repository. Validation runs the steps in order, keeps the field problems for display
 * and moves to the first step that fails; a write starts only once all three pass. The meters
 * depend on the chosen asset, so choosing another one drops them and they are loaded again for the
 * schedule step. Loading and saving are coroutines, and both check after waiting that the object
 * still exists before touching its members.
 */
#include "app/maintenance/rules/maintenance_rule_editor_state.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_rule_filters.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/native_maintenance_api.h"

#include <cmath>

namespace {

// Shared by both checks below; the limit itself is still accepted.
constexpr double kMost = 2'000'000;

// Returns the message to show, or nothing when the text passes. " 2000000 " passes, "2000001" gets
// the limit message, and "0", "2.5" and an empty text get the whole-number message.
std::optional<QString> intervalProblem(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // A number too large for 64 bits also fails the conversion, so it gets this message and not
    // the limit one.
    if (!ok || value < 1)
        return QStringLiteral("Enter a whole number.");
    if (value > kMost)
        return QStringLiteral("Use 2,000,000 or less.");
    return std::nullopt;
}

// Unlike an interval, a tolerance may be 0 and is read as a double. Empty text has its own
// message, so it is tested before the number is parsed.
std::optional<QString> toleranceProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Enter a warning tolerance.");
    const std::optional<double> value = maintenanceRuleNumber(text);
    if (!value || *value < 0)
        return QStringLiteral("Enter a number of 0 or more.");
    if (*value > kMost)
        return QStringLiteral("Use 2,000,000 or less.");
    return std::nullopt;
}

} // namespace

// Collects the problems of all bases instead of stopping at the first, so the step can mark each
// field at once. The draft's own problem() is not part of the result; validate() asks for it
// separately.
QHash<QString, QString> maintenanceRuleScheduleProblems(const MaintenanceRuleScheduleDraft &draft)
{
    QHash<QString, QString> problems;
    for (const MaintenanceRuleBasisDraft &basis : draft.bases()) {
        const QString key = QStringLiteral("maintenance-rule-") + basis.kind;
        if (basis.calendar()) {
            if (!basis.startDate)
                problems.insert(key + QStringLiteral("-start"),
                                QStringLiteral("Choose a start date."));
        } else {
            if (!basis.meterInput)
                problems.insert(key + QStringLiteral("-meter"), QStringLiteral("Choose a meter."));
            // A blank starting value is allowed, and a filled one is checked only while no last
            // service is set. With a current reading of 500, a value of 500 passes and 501 is
            // refused; without a reading only the lower bound applies.
            if (!basis.baseline.trimmed().isEmpty() && !basis.lastService) {
                const std::optional<double> value = maintenanceRuleNumber(basis.baseline);
                const std::optional<double> reading = draft.readingFor(basis);
                if (!value || *value < 0)
                    problems.insert(key + QStringLiteral("-starting"),
                                    QStringLiteral("Enter a number of 0 or more."));
                else if (reading && *value > *reading)
                    problems.insert(key + QStringLiteral("-starting"),
                                    QStringLiteral("Cannot exceed the current reading."));
            }
        }
        if (const std::optional<QString> problem = toleranceProblem(basis.tolerance))
            problems.insert(key + QStringLiteral("-tolerance"), *problem);
        // The position in the list is part of the key, so the second interval of the "hours" basis
        // reports under "maintenance-rule-hours-interval-1".
        for (qsizetype i = 0; i < basis.intervals.size(); ++i)
            if (const std::optional<QString> problem = intervalProblem(basis.intervals.at(i).value))
                problems.insert(key + QStringLiteral("-interval-") + QString::number(i), *problem);
    }
    return problems;
}

// The record is loaded before the draft's signal is connected, so filling the draft neither marks
// the state dirty nor emits changed().
MaintenanceRuleEditorState::MaintenanceRuleEditorState(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_schedule(new MaintenanceRuleScheduleDraft(this))
{
    setUp();
    connect(m_schedule, &MaintenanceRuleScheduleDraft::changed, this, [this] {
        if (!m_quiet)
            m_dirty = true;
        Q_EMIT changed();
    });
}

// Without a record the defaults from the class stand. Editing and copying both start from the
// record, but a copy gets a new title and a filtered recipient list.
void MaintenanceRuleEditorState::setUp()
{
    if (!m_inputs.record)
        return;
    const MaintenanceRecord &record = *m_inputs.record;
    const MaintenanceValue &data = record.data;
    const bool copying = m_inputs.copyRule;
    // The suffix counts towards the 100 character limit: a 95 character title becomes 102 and must
    // be shortened before the copy can be saved.
    name = record.title + (copying ? QStringLiteral(" (Copy)") : QString());
    description = maintenanceText(data[u"description"]);
    // Only an explicit false makes the rule inactive; any other value leaves it active.
    active = !(data[u"active"].isBool() && !data[u"active"].isTrue());
    const QString code = maintenanceText(data[u"type"]);
    // A code that is not in the known list falls back to "0", the default of a new rule.
    type = maintenanceTypeCodes().contains(code) ? code : QStringLiteral("0");
    const QString asset = record.assetId.value_or(maintenanceText(data[u"asset_id"]));
    // With pickAsset the user has to choose, so assetId stays empty and step 0 fails until then.
    // The record's asset is still remembered below as savedAssetId.
    if (!asset.isEmpty() && !m_inputs.pickAsset)
        assetId = asset;
    for (const MaintenanceValue &id : data[u"notify_user_ids"].items()) {
        const QString text = maintenanceText(id);
        const bool known
            = std::any_of(recipientChoices().begin(), recipientChoices().end(),
                          [&](const MaintenanceChoice &choice) { return choice.id == text; });
        // Editing keeps recipients that are no longer among the choices, so a save does not
        // silently drop them. A copy takes over only those that can still be chosen.
        if (!copying || known)
            recipients.append(text);
    }
    m_quiet = true;
    m_schedule->load(data, copying);
    m_schedule->savedAssetId = asset.isEmpty() ? std::nullopt : std::optional(asset);
    m_quiet = false;
}

QString MaintenanceRuleEditorState::title() const
{
    if (editing())
        return QStringLiteral("Edit maintenance rule");
    return m_inputs.copyRule ? QStringLiteral("Copy maintenance rule")
                             : QStringLiteral("New maintenance rule");
}

bool MaintenanceRuleEditorState::assetLocked() const
{
    if (!editing())
        return false;
    const MaintenanceValue &locked = m_inputs.record->data[u"asset_locked"];
    return !(locked.isBool() && !locked.isTrue());
}

// Falls back to the technicians when the bootstrap lists no recipients.
const QList<MaintenanceChoice> &MaintenanceRuleEditorState::recipientChoices() const
{
    return m_inputs.bootstrap.recipients.isEmpty() ? m_inputs.bootstrap.technicians
                                                   : m_inputs.bootstrap.recipients;
}

// Going back is allowed except during a save. Jumping ahead needs a record to start from, so a new
// rule moves forward through next(). A jump checks no fields; save() validates all steps anyway.
bool MaintenanceRuleEditorState::canJumpTo(int step) const
{
    if (m_saving || step == m_step)
        return false;
    return step < m_step || m_inputs.record.has_value();
}

// Computes the problems afresh and changes nothing, so it can be asked at any time. What the user
// sees is m_shown, which validate() fills.
QHash<QString, QString> MaintenanceRuleEditorState::problems(int step) const
{
    QHash<QString, QString> found;
    if (step == 0) {
        if (name.trimmed().isEmpty())
            found.insert(QStringLiteral("maintenance-rule-name"),
                         QStringLiteral("Enter a rule name."));
        else if (name.size() > 100)
            found.insert(QStringLiteral("maintenance-rule-name"),
                         QStringLiteral("Use 100 characters or fewer."));
        if (description.size() > 4000)
            found.insert(QStringLiteral("maintenance-rule-description"),
                         QStringLiteral("Use 4000 characters or fewer."));
        if (!assetId)
            found.insert(QStringLiteral("maintenance-rule-asset"),
                         QStringLiteral("Choose an asset."));
    } else if (step == 1) {
        found = maintenanceRuleScheduleProblems(*m_schedule);
    } else if (recipients.isEmpty()) {
        found.insert(QStringLiteral("maintenance-rule-recipients"),
                     QStringLiteral("Choose at least one person to notify."));
    }
    return found;
}

// Clears the last error even when the step stays the same, so a caller that wants to show one must
// set it afterwards. stepChanged() is emitted only on a real move, while changed() follows every
// call.
void MaintenanceRuleEditorState::goTo(int step)
{
    const bool moved = step != m_step;
    m_step = step;
    m_error.reset();
    if (moved)
        Q_EMIT stepChanged(step);
    // The task is not awaited: it runs until its first wait, then goTo() carries on. Entering the
    // step again also retries a load that failed.
    if (step == 1)
        loadMeters();
    Q_EMIT changed();
}

void MaintenanceRuleEditorState::markChanged()
{
    m_dirty = true;
    Q_EMIT changed();
}

void MaintenanceRuleEditorState::clearDirty()
{
    m_dirty = false;
    Q_EMIT changed();
}

// Takes the new asset, or none, and discards what belonged to the previous one. This counts as an
// edit even if the same asset is chosen again.
void MaintenanceRuleEditorState::chooseAsset(const std::optional<QString> &id)
{
    assetId = id;
    m_dirty = true;
    // Starting values were entered against another asset's meters, so they are emptied. Returning
    // to the asset the rule was stored with does not clear them, and calendar bases have none to
    // clear.
    if (id && id != m_schedule->savedAssetId)
        for (MaintenanceRuleBasisDraft &basis : m_schedule->bases())
            if (!basis.calendar())
                basis.baseline.clear();
    // Meters already loaded for this very asset are kept; otherwise the draft is left without
    // meters until a new load succeeds.
    if (id != m_metersFor) {
        m_metersFor.reset();
        m_metersError.reset();
        useMeters(std::nullopt, true);
    }
    // On step 0 the load can wait, as goTo(1) starts it.
    if (m_step > 0)
        loadMeters();
    Q_EMIT changed();
}

// Hands meters to the draft without counting it as an edit: m_quiet stops the changed handler from
// setting m_dirty, and the earlier value is put back afterwards.
void MaintenanceRuleEditorState::useMeters(std::optional<MaintenanceRuleMeters> meters,
                                           bool readingsKnown)
{
    const bool dirty = m_dirty;
    m_quiet = true;
    m_schedule->useMeters(std::move(meters), readingsKnown);
    m_quiet = false;
    m_dirty = dirty;
}

// Returns true without emitting anything when the steps pass. On a refusal it stores the problems,
// moves to the failing step and emits changed(); later steps are not examined.
bool MaintenanceRuleEditorState::validate(int upTo)
{
    m_shown.clear();
    const QHash<QString, QString> details = problems(0);
    if (!details.isEmpty()) {
        m_shown = details;
        if (m_step != 0)
            goTo(0);
        Q_EMIT changed();
        return false;
    }
    if (upTo == 0)
        return true;
    const QHash<QString, QString> schedule = problems(1);
    // The schedule passes only if its fields, the draft as a whole and the meter load are all in
    // order; a load still running holds back Next and save alike.
    if (schedule.isEmpty() && !m_schedule->problem() && !loadingMeters()) {
        if (upTo == 1)
            return true;
        const QHash<QString, QString> notify = problems(2);
        if (notify.isEmpty())
            return true;
        m_shown = notify;
        if (m_step != 2)
            goTo(2);
        Q_EMIT changed();
        return false;
    }
    m_shown = schedule;
    // The move comes before the error text, because goTo() resets m_error. It can also start a
    // meter load, which the test below then reports.
    if (m_step != 1)
        goTo(1);
    m_showScheduleProblem = true;
    if (loadingMeters())
        m_error = QStringLiteral("The asset's meters are still loading. Try again in a moment.");
    Q_EMIT changed();
    return false;
}

void MaintenanceRuleEditorState::next()
{
    if (validate(m_step))
        goTo(m_step + 1);
}

// Builds the map for the write from the fields, the draft and, when editing, settings the stored
// rule holds but the editor has no field for. A copy starts from an empty map, so it does not
// inherit those settings from its source.
MaintenanceValue MaintenanceRuleEditorState::saveData(bool draft) const
{
    const MaintenanceValue existing = editing() ? m_inputs.record->data : MaintenanceValue::map({});
    // Treats anything but an explicit false as true.
    const auto notFalse = [&](QStringView key) {
        const MaintenanceValue &value = existing[key];
        return !(value.isBool() && !value.isTrue());
    };
    MaintenanceValue::List ids;
    for (const QString &id : recipients)
        ids.emplace_back(id);
    MaintenanceValue::Map data {
        {QStringLiteral("title"), name.trimmed()},
        {QStringLiteral("description"), description.trimmed()},
        {QStringLiteral("asset_id"), assetId.value_or(QString())},
    };
    // The type is sent only where the bootstrap supports rule types.
    if (offersTypes())
        data.emplace_back(QStringLiteral("type"), type);
    data.emplace_back(QStringLiteral("active"), active);
    data.emplace_back(QStringLiteral("draft"), draft);
    data.emplace_back(QStringLiteral("create_work_order"), notFalse(u"create_work_order"));
    data.emplace_back(QStringLiteral("notify_email"), notFalse(u"notify_email"));
    data.emplace_back(QStringLiteral("notify_user_ids"), MaintenanceValue::list(std::move(ids)));
    data.emplace_back(QStringLiteral("guide_ids"), MaintenanceValue::list({}));
    data.emplace_back(QStringLiteral("overlap_mode"),
                      existing[u"overlap_mode"].toText() == u"prefer_larger"
                          ? QStringLiteral("prefer_larger")
                          : QStringLiteral("merge"));
    data.emplace_back(QStringLiteral("bases"), m_schedule->payload());
    return MaintenanceValue::map(std::move(data));
}

// Runs one write at a time. A draft has to pass the same three steps as a finished rule; the flag
// only goes into the data.
QCoro::Task<std::optional<MaintenanceMutationResult>> MaintenanceRuleEditorState::save(bool draft)
{
    if (m_saving || !validate(2) || !m_inputs.repository)
        co_return std::nullopt;
    QPointer<MaintenanceRuleEditorState> self(this);
    m_saving = true;
    m_savingDraft = draft;
    m_error.reset();
    m_offerReload = false;
    Q_EMIT changed();
    // A copy is stored as a new rule, so it goes without the source's id and revision.
    const bool create = !m_inputs.record || m_inputs.copyRule;
    std::optional<MaintenanceMutationResult> saved;
    std::exception_ptr error;
    try {
        // Built inside the try because the schedule's payload can throw. Outside it, the exception
        // would leave m_saving set and block later saves.
        const MaintenanceValue data = saveData(draft);
        const std::optional<QString> id
            = create ? std::nullopt : std::optional(m_inputs.record->id);
        const std::optional<QString> revision
            = create ? std::nullopt : std::optional(m_inputs.record->revision);
        saved = co_await m_inputs.repository->mutate(
            MaintenanceSection::rules, create ? QStringLiteral("create") : QStringLiteral("save"),
            m_inputs.bootstrap.selectedClientId, data, id, revision);
    } catch (...) {
        error = std::current_exception();
    }
    // The editor may have been destroyed during the wait; self is then null and no member may be
    // touched.
    if (!self)
        co_return std::nullopt;
    m_saving = false;
    if (!error) {
        m_dirty = false;
        Q_EMIT changed();
        co_return saved;
    }
    const std::optional<MaintenanceException> known = asMaintenanceException(error);
    if (known && known->sessionExpired() && m_inputs.onSessionExpired)
        m_inputs.onSessionExpired();
    // The session callback can destroy the editor too, so the pointer is tested again.
    if (!self)
        co_return std::nullopt;
    // A conflict is the one failure that offers a reload; m_dirty stays as it was after any
    // failure.
    m_offerReload = known && known->conflict();
    m_error = known
        ? known->message()
        : QStringLiteral("The rule could not be saved. Review the details and try again.");
    Q_EMIT changed();
    co_return std::nullopt;
}

// Does nothing without an asset, or when its meters are loaded or on their way, so it may be
// called freely.
QCoro::Task<void> MaintenanceRuleEditorState::loadMeters()
{
    // A load for another asset starts at once; the reply for the old one
    // is dropped by its asset.
    if (!assetId || m_metersFor == assetId || m_metersLoadingFor == assetId)
        co_return;
    // A copy, since assetId can change while the reply is awaited.
    const QString asset = *assetId;
    // Without support for rule meters one fixed meter stands in, with readings marked as unknown.
    // Setting m_metersFor keeps this from being repeated for the same asset.
    if (!m_inputs.bootstrap.supports(u"rule_meters")) {
        m_metersFor = asset;
        useMeters(
            MaintenanceRuleMeters {
                asset, true, {{QStringLiteral("1"), QStringLiteral("Ignition/E-stop"), 0, 0}}},
            false);
        Q_EMIT changed();
        co_return;
    }
    if (!m_inputs.repository)
        co_return;
    QPointer<MaintenanceRuleEditorState> self(this);
    m_metersLoadingFor = asset;
    m_metersError.reset();
    Q_EMIT changed();
    std::optional<MaintenanceRuleMeters> meters;
    std::exception_ptr error;
    try {
        meters
            = co_await m_inputs.repository->ruleMeters(asset, m_inputs.bootstrap.selectedClientId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // If a newer load for another asset has begun, the marker belongs to it and must stay.
    if (m_metersLoadingFor == asset)
        m_metersLoadingFor.reset();
    // The user switched assets during the wait: choosing B while A loads makes A's reply, or its
    // error, end here.
    if (assetId != asset) {
        Q_EMIT changed();
        co_return;
    }
    if (error) {
        const std::optional<MaintenanceException> known = asMaintenanceException(error);
        if (known && known->sessionExpired() && m_inputs.onSessionExpired)
            m_inputs.onSessionExpired();
        if (!self)
            co_return;
        m_metersError
            = known ? known->message() : QStringLiteral("The asset's meters could not be loaded.");
    } else {
        // Set only on success, so after an error the next call loads again.
        m_metersFor = asset;
        useMeters(meters, true);
    }
    Q_EMIT changed();
}
