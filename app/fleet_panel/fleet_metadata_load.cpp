/*
 * Loads one metadata document per scope and drops answers that come too late. Each start, clear
 * and disposal raises the generation number, and load() compares the number it was started with
 * after its wait. setScope() and retry() empty the old result and signal before the request
 * starts, so listeners see the loading state first.
 */
#include "app/fleet_panel/fleet_metadata_load.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"

using namespace Qt::StringLiterals;

namespace {

const QString kAllOtherData = u"/map-view/all-other-data/"_s;

} // namespace

const QString FleetMetadataLoad::kFailed = u"Map tools could not load. Try again."_s;

FleetMetadataLoad::FleetMetadataLoad(LiveMapApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

QString FleetMetadataLoad::scopeKey(bool allClients, const std::optional<QString> &selectedClientId)
{
    if (allClients)
        return u"all-clients"_s;
    return selectedClientId.value_or(u"all"_s);
}

void FleetMetadataLoad::setScope(const QString &scopeKey)
{
    if (m_disposed || m_scope == scopeKey)
        return;
    // The scope must be set before retry(), which does nothing without one.
    m_scope = scopeKey;
    retry();
}

void FleetMetadataLoad::retry()
{
    if (m_disposed || !m_scope)
        return;
    m_document.reset();
    m_errorText.reset();
    m_loading = true;
    // Taken before the signal: if a listener starts another load from changed(), this one carries
    // an outdated number and its result is dropped.
    const quint64 generation = ++m_generation;
    Q_EMIT changed();
    load(generation);
}

void FleetMetadataLoad::clearScope()
{
    // Strands a load still under way. As that load will no longer touch the state, the loading
    // flag is cleared here.
    ++m_generation;
    m_scope.reset();
    m_document.reset();
    m_errorText.reset();
    m_loading = false;
    Q_EMIT changed();
}

void FleetMetadataLoad::dispose()
{
    m_disposed = true;
    ++m_generation;
    m_loading = false;
}

bool FleetMetadataLoad::isCurrent(quint64 generation) const
{
    return !m_disposed && m_generation == generation;
}

QCoro::Task<> FleetMetadataLoad::load(quint64 generation)
{
    // The object can be destroyed while the coroutine waits, so after the wait `self` is tested
    // before any member is used.
    QPointer<FleetMetadataLoad> self(this);
    const QPointer<LiveMapApi> api = m_api;
    std::optional<QJsonObject> document;
    std::optional<QString> error;
    bool expired = false;
    try {
        // Thrown inside the try, so a closed api ends in the handlers below like a failed request.
        if (!api)
            throw LiveMapStateException(u"Live map API is closed."_s);
        document = co_await api->getJson(kAllOtherData);
    } catch (const LiveMapException &failure) {
        expired = failure.sessionExpired();
        // A cancelled load was replaced by another: nothing to say.
        if (!failure.cancelled())
            error = failure.message();
    } catch (const AppException &failure) {
        error = failure.message();
    } catch (const std::exception &) {
        error = kFailed;
    }
    if (!self || !isCurrent(generation))
        co_return;
    m_loading = false;
    // Still empty after a failure, so no document is kept beside an error.
    m_document = std::move(document);
    // A blank message would show as an empty notice, so the general text replaces it.
    if (error && error->trimmed().isEmpty())
        error = kFailed;
    // An ended session is reported through its own signal, not as an error text.
    m_errorText = expired ? std::nullopt : error;
    Q_EMIT changed();
    if (expired)
        Q_EMIT sessionExpired();
}

void FleetMetadataLoad::nameCategories(const QList<QPair<QString, QString>> &categories)
{
    if (m_disposed || !m_document || categories.isEmpty())
        return;
    // QJsonObject has value semantics: the categories are changed in a copy and put back below. A
    // missing or non-object entry starts as an empty object.
    const QJsonValue former = m_document->value(QLatin1StringView("categories"));
    QJsonObject named = former.isObject() ? former.toObject() : QJsonObject();
    for (const auto &[id, name] : categories)
        named.insert(id, QJsonObject {{QStringLiteral("name"), name}});
    m_document->insert(QStringLiteral("categories"), named);
    Q_EMIT changed();
}
