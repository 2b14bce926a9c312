#include "app/maintenance/records/maintenance_evidence_state.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_section.h"
#include "app/maintenance/data/maintenance_texts.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kEvidence = QStringLiteral("evidence");
const QString kDocuments = QStringLiteral("documents");
const QString kComments = QStringLiteral("comments");
const QString kGuideTools = QStringLiteral("guide_tools");
const QString kGenerate = QStringLiteral("generate");

} // namespace

QList<MaintenanceValue> maintenanceObjects(const MaintenanceValue &value)
{
    QList<MaintenanceValue> objects;
    for (const MaintenanceValue &item : value.items()) {
        if (item.isMap())
            objects.append(item);
    }
    return objects;
}

QString maintenanceEvidencePhotoId(const MaintenanceValue &id)
{
    return maintenanceText(id).split(u':').last();
}

QString maintenanceHistoryDisplayId(const MaintenanceValue &id)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString text = maintenanceText(id).trimmed();
    if (text.isEmpty())
        return kMaintenanceNoValue;
    return digits.match(text).hasMatch() ? QStringLiteral("WO-") + text : text;
}

MaintenanceEvidenceState::MaintenanceEvidenceState(MaintenanceScreenContext screen,
                                                   MaintenanceRecord record,
                                                   const QString &initialResource, QObject *parent)
    : QObject(parent)
    , m_screen(std::move(screen))
    , m_record(std::move(record))
{
    const QList<QPair<QString, QString>> offered = resources();
    m_resource = offered.isEmpty() ? kEvidence : offered.first().first;
    for (const auto &[name, label] : offered) {
        if (name == initialResource)
            m_resource = name;
    }
    m_revision = m_record.revision;
}

MaintenanceEvidenceState::~MaintenanceEvidenceState()
{
    ++m_loadGeneration;
}

QList<QPair<QString, QString>> MaintenanceEvidenceState::resources() const
{
    QList<QPair<QString, QString>> all {
        {kEvidence,
         guide() ? QStringLiteral("Reference images") : QStringLiteral("Photos & signature")},
        {kDocuments, QStringLiteral("Documents")}};
    if (!guide())
        all.append({kComments, QStringLiteral("Handover notes")});
    else
        all.append({kGuideTools, QStringLiteral("History & copying")});
    if (m_screen.bootstrap.resources.isEmpty())
        return all;
    QList<QPair<QString, QString>> offered;
    for (const auto &entry : all) {
        if (m_screen.bootstrap.offersResource(entry.first))
            offered.append(entry);
    }
    return offered;
}

MaintenanceResourceRepository *MaintenanceEvidenceState::api() const
{
    return dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
}

void MaintenanceEvidenceState::tickQuestion(const QString &id, bool ticked)
{
    m_selectedQuestions.removeAll(id);
    if (ticked)
        m_selectedQuestions.append(id);
    Q_EMIT changed();
}

void MaintenanceEvidenceState::tickRecipient(const QString &id, bool ticked)
{
    m_selectedRecipients.removeAll(id);
    if (ticked)
        m_selectedRecipients.append(id);
    Q_EMIT changed();
}

void MaintenanceEvidenceState::clearQuestions()
{
    m_selectedQuestions.clear();
    Q_EMIT changed();
}

MaintenanceQuery MaintenanceEvidenceState::query(const std::optional<QString> &cursor) const
{
    MaintenanceQuery query;
    if (m_resource == kEvidence || m_resource == kDocuments) {
        query.append({QStringLiteral("section"), maintenanceSectionName(m_record.section)});
        return query;
    }
    if (m_resource != kGuideTools)
        return query;
    if (sourceId)
        query.append({QStringLiteral("source_id"), *sourceId});
    if (!status.isEmpty())
        query.append({QStringLiteral("status"), status});
    if (!search.isEmpty())
        query.append({QStringLiteral("q"), search});
    if (assetId)
        query.append({QStringLiteral("asset_id"), *assetId});
    if (startDay)
        query.append({QStringLiteral("start"), *startDay});
    if (endDay)
        query.append({QStringLiteral("end"), *endDay});
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    return query;
}

QCoro::Task<void> MaintenanceEvidenceState::load(std::optional<QString> cursor)
{
    const int generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<MaintenanceEvidenceState> self(this);
    MaintenanceResourceCall call;
    call.id = m_record.id;
    call.query = query(cursor);
    const QString resource = m_resource;
    try {
        MaintenanceResourceRepository *client = api();
        if (!client)
            throw MaintenanceException(maintenanceFallbackMessage());
        const MaintenanceValue reply
            = co_await client->resource(resource, m_screen.bootstrap.selectedClientId, call);
        if (!self || generation != m_loadGeneration)
            co_return;
        MaintenanceValue applied = reply;
        if (cursor && m_data) {
            // A row that moved between pages is listed once.
            QList<MaintenanceValue> items = maintenanceObjects((*m_data)[u"items"]);
            QSet<QString> listed;
            for (const MaintenanceValue &item : items)
                listed.insert(maintenanceText(item[u"id"]));
            for (const MaintenanceValue &item : maintenanceObjects(reply[u"items"])) {
                if (!listed.contains(maintenanceText(item[u"id"])))
                    items.append(item);
                listed.insert(maintenanceText(item[u"id"]));
            }
            MaintenanceValue::Map members;
            for (const auto &member : reply.members()) {
                if (member.first != u"items")
                    members.push_back(member);
            }
            members.emplace_back(QStringLiteral("items"),
                                 MaintenanceValue::list({items.cbegin(), items.cend()}));
            applied = MaintenanceValue::map(std::move(members));
        }
        m_data = applied;
        if (reply[u"revision"].isText())
            m_revision = reply[u"revision"].toText();
        QStringList listed;
        for (const MaintenanceValue &recipient : maintenanceObjects(reply[u"recipients"]))
            listed.append(maintenanceText(recipient[u"id"]));
        m_selectedRecipients.removeIf([&](const QString &id) { return !listed.contains(id); });
    } catch (...) {
        if (!self || generation != m_loadGeneration)
            co_return;
        failed(std::current_exception());
    }
    m_loading = false;
    Q_EMIT changed();
}

void MaintenanceEvidenceState::changeResource(const QString &name)
{
    if (name == m_resource || m_busy)
        return;
    m_resource = name;
    m_data.reset();
    load();
}

QCoro::Task<std::optional<MaintenanceValue>>
MaintenanceEvidenceState::mutate(QString action, MaintenanceValue data, bool reload)
{
    if (m_busy)
        co_return std::nullopt;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    MaintenanceValue::Map members;
    if (m_resource == kEvidence || m_resource == kDocuments)
        members.emplace_back(QStringLiteral("section"), maintenanceSectionName(m_record.section));
    for (const auto &member : data.members())
        members.push_back(member);
    MaintenanceResourceCall call;
    call.action = action;
    call.id = m_record.id;
    call.revision = m_revision;
    call.data = MaintenanceValue::map(std::move(members));
    QPointer<MaintenanceEvidenceState> self(this);
    std::optional<MaintenanceValue> written;
    try {
        MaintenanceResourceRepository *client = api();
        if (!client)
            throw MaintenanceException(maintenanceFallbackMessage());
        const MaintenanceValue reply
            = co_await client->resource(m_resource, m_screen.bootstrap.selectedClientId, call);
        if (!self)
            co_return std::nullopt;
        if (reply[u"revision"].isText())
            m_revision = reply[u"revision"].toText();
        written = reply;
    } catch (...) {
        if (!self)
            co_return std::nullopt;
        failed(std::current_exception());
    }
    if (written && reload) {
        co_await load();
        if (!self)
            co_return std::nullopt;
    }
    m_busy = false;
    Q_EMIT changed();
    co_return written;
}

QCoro::Task<std::optional<MaintenanceEvidenceFile>>
MaintenanceEvidenceState::fetchMedia(MaintenanceValue item)
{
    if (m_busy)
        co_return std::nullopt;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    MaintenanceResourceCall call;
    call.id = m_record.id;
    call.query = {{QStringLiteral("section"), maintenanceSectionName(m_record.section)},
                  {QStringLiteral("media_id"), maintenanceText(item[u"id"])}};
    QPointer<MaintenanceEvidenceState> self(this);
    std::optional<MaintenanceEvidenceFile> file;
    try {
        MaintenanceResourceRepository *client = api();
        if (!client)
            throw MaintenanceException(maintenanceFallbackMessage());
        const MaintenanceValue reply
            = co_await client->resource(kEvidence, m_screen.bootstrap.selectedClientId, call);
        if (!self)
            co_return std::nullopt;
        if (reply[u"unavailable"].isTrue())
            m_error
                = QStringLiteral("This reference image is no longer linked to an available guide.");
        else
            file = MaintenanceEvidenceFile::fromJson(reply[u"file"]);
    } catch (...) {
        if (!self)
            co_return std::nullopt;
        failed(std::current_exception());
    }
    if (!file)
        endFetch();
    co_return file;
}

void MaintenanceEvidenceState::endFetch()
{
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<std::optional<MaintenanceEvidenceFile>> MaintenanceEvidenceState::generate(QString kind)
{
    QPointer<MaintenanceEvidenceState> self(this);
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("kind"), kind}});
    const std::optional<MaintenanceValue> reply = co_await mutate(kGenerate, data, false);
    if (!self || !reply)
        co_return std::nullopt;
    try {
        const MaintenanceEvidenceFile file = MaintenanceEvidenceFile::fromJson((*reply)[u"file"]);
        co_return file;
    } catch (...) {
        failed(std::current_exception());
        Q_EMIT changed();
    }
    co_return std::nullopt;
}

void MaintenanceEvidenceState::beginUpload()
{
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
}

void MaintenanceEvidenceState::endUpload(std::optional<QString> error)
{
    m_busy = false;
    if (error)
        m_error = *error;
    Q_EMIT changed();
}

void MaintenanceEvidenceState::previewSavingChanged(bool saving)
{
    m_previewSaves += saving ? 1 : -1;
    Q_EMIT changed();
}

void MaintenanceEvidenceState::setNoteGuard(std::function<QCoro::Task<bool>()> guard)
{
    m_noteGuard = std::move(guard);
}

bool MaintenanceEvidenceState::leavesFreely() const
{
    return !refusesToLeave() && !m_noteGuard && m_selectedQuestions.isEmpty()
        && m_selectedRecipients.isEmpty();
}

bool MaintenanceEvidenceState::canPrepareUpdate() const
{
    return leavesFreely();
}

void MaintenanceEvidenceState::failed(const std::exception_ptr &error)
{
    const std::optional<MaintenanceException> known = asMaintenanceException(error);
    if (known && known->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    m_error = maintenanceErrorMessage(error);
}
