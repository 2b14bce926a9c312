/*
 * Reads the linked beacons of the selected client page by page and merges them into the assets of
 * the loaded fleet. The refresh groups the tools by asset id and hands them to replaceBeacons only
 * after the last page has arrived, so a partial listing never removes beacons. After each reply
 * the controller must still exist and the generation must still be current, or the sightings are
 * dropped.
 */
#include "app/platform_data/live_map_controller.h"

#include "app/platform_data/live_map_log.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString kBeaconsRoute = QStringLiteral("/map-view/beacons/");
const QString kBeaconPageSize = QStringLiteral("100");
const QString kInvalidBeaconPage = QStringLiteral("Invalid Bluetooth page.");
const QLatin1StringView kControllerBeaconsKey("bluetooth_beacons");

QJsonObject beaconsPatch(const QJsonArray &beacons)
{
    return {{kControllerBeaconsKey, beacons}};
}

LiveMapQuery beaconQuery(qint64 offset)
{
    return {
        {QStringLiteral("assignment"), QStringLiteral("linked")},
        {QStringLiteral("limit"), kBeaconPageSize},
        {QStringLiteral("offset"), QString::number(offset)},
    };
}

} // namespace

QCoro::Task<void> LiveMapController::_refreshBeaconSightings(quint64 generation)
{
    // The marker set below allows one refresh at a time per generation: a second call for the same
    // generation returns here while the first is suspended.
    if (!m_live || !isNormalScope() || m_beaconRefreshGeneration == generation)
        co_return;
    const bool interested = std::any_of(m_fleet.cbegin(), m_fleet.cend(), [](const auto &asset) {
        return !asset.bluetoothBeacons().isEmpty() || asset.bluetoothReaderCapable()
            || asset.bluetoothReaderHasHistory();
    });
    if (!interested)
        co_return;
    m_beaconRefreshGeneration = generation;
    QPointer<LiveMapController> self(this);
    auto current = [&] { return self && _current(generation); };

    QHash<QString, QJsonArray> sightings;
    std::exception_ptr failure;
    bool complete = false;
    try {
        // Taken once before the loop, so every page is requested under the same client context
        // even if the selection changes meanwhile.
        const LiveMapContext context = api().mapClientContext(selectedClientId());
        qint64 offset = 0;
        for (int page = 0; page < m_settings.beaconPageCap; ++page) {
            LiveMapRequestOptions options;
            options.query = beaconQuery(offset);
            options.context = context;
            const LiveMapResponse response
                = co_await api().request("GET", kBeaconsRoute, std::move(options));
            // Leaves the loop rather than the coroutine, so that a superseded refresh still
            // reaches the release of its marker below.
            if (!current())
                break;
            const std::optional<detail::BeaconPage> tools = detail::readBeaconPage(response.body);
            if (!tools)
                throw LiveMapFormatException(kInvalidBeaconPage);
            // Only the tools of assets on the map become objects.
            for (const detail::BeaconPageTool &tool : tools->tools) {
                if (!tool.assetId)
                    continue;
                const QByteArrayView id = tool.assetId->utf8();
                if (m_fleetIndex.find(id) >= 0)
                    sightings[tool.assetId->toString()].append(tool.object());
            }
            const QJsonValue &next = tools->nextOffset;
            if (next.isUndefined() || next.isNull()) {
                complete = true;
                break;
            }
            // The offset must grow, or the loop would read the same page again: after offset 100,
            // a next offset of 200 continues, while 100 or 50 throws.
            if (!detail::isJsonInteger(next) || next.toInteger() <= offset)
                throw LiveMapFormatException(kInvalidBeaconPage);
            offset = next.toInteger();
        }
        if (!complete && current())
            debugPrint(lcLiveMap(),
                       QStringLiteral("[CV-MAP] Bluetooth sightings gave up after %1 pages")
                           .arg(m_settings.beaconPageCap));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A newer refresh may have stored its own marker during the wait, and that one must stay. The
    // release precedes the exits below, so a failed refresh does not block the next one.
    if (m_beaconRefreshGeneration == generation)
        m_beaconRefreshGeneration.reset();
    if (!current())
        co_return;
    // Only a refusal (401 or 403) strips the beacons already shown; after another failure they
    // stay as they were.
    if (failure) {
        const std::optional<LiveMapException> exception = asLiveMapException(failure);
        if (exception && (exception->statusCode() == 401 || exception->statusCode() == 403))
            replaceBeacons(QHash<QString, QJsonArray>(), true);
        co_return;
    }
    if (complete)
        replaceBeacons(sightings, false);
}

void LiveMapController::replaceBeacons(const QHash<QString, QJsonArray> &sightings, bool stripAll)
{
    // Sets each asset's beacons rather than adding to them. An asset that had one beacon and is
    // not sighted gets an empty array; one that had none and is not sighted is skipped and not
    // reported as changed.
    for (qsizetype index = 0; index < m_fleet.size(); ++index) {
        const LiveMapAsset &asset = m_fleet.at(index);
        const auto found = sightings.constFind(asset.id());
        const bool sighted = !stripAll && found != sightings.cend();
        if (!sighted && asset.bluetoothBeacons().isEmpty())
            continue;
        LiveMapAsset merged = asset.merge(beaconsPatch(sighted ? *found : QJsonArray()));
        m_fleet[index] = std::move(merged);
        placeChanged(index);
    }
    ++m_beaconRevision;
    fleetChanged(false);
    notify();
}
