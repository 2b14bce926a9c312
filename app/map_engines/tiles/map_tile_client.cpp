/*
 * Forwards each request to the wrapped client and watches how it ends, running the shared callback
 * before the answer or exception goes on to the caller.
 */
#include "app/map_engines/tiles/map_tile_client.h"

#include <optional>

MapTileClient::MapTileClient(std::function<void()> onFailure,
                             std::shared_ptr<TileHttpClient> client)
    : m_onFailure(std::make_shared<std::function<void()>>(std::move(onFailure)))
    , m_client(std::move(client))
{ }

QCoro::Task<TileHttpResponse> MapTileClient::send(QNetworkRequest request)
{
    // Copied into the coroutine before the await: `this` may be destroyed while the request runs,
    // so nothing after it may touch a member.
    const std::shared_ptr<std::function<void()>> onFailure = m_onFailure;
    const std::shared_ptr<TileHttpClient> client = m_client;
    std::optional<TileHttpResponse> response;
    try {
        response = co_await client->send(std::move(request));
    } catch (const TileHttpException &error) {
        if (!error.aborted() && *onFailure)
            (*onFailure)();
        throw;
    } catch (...) {
        if (*onFailure)
            (*onFailure)();
        throw;
    }
    // A 404 calls back and is still returned; a 304 passes quietly.
    if (response->status >= 400 && *onFailure)
        (*onFailure)();
    co_return std::move(*response);
}

void MapTileClient::close()
{
    m_client->close();
}
