#pragma once

#include "toolkit/map/tile_http_client.h"

#include <functional>
#include <memory>

// The map screen's tile HTTP client: tells the screen about every failed
// tile exchange (an answer of 400 or more, or no answer) through a callback,
// so that it can say the map is having trouble. A cancelled request is no
// failure.
class MapTileClient : public TileHttpClient
{
public:
    MapTileClient(std::function<void()> onFailure, std::shared_ptr<TileHttpClient> client);

    // The wrapped client's answer, also when it is an error status (the
    // callback has run once by then); its exceptions pass on, after one
    // call of the callback unless the request was cancelled.
    QCoro::Task<TileHttpResponse> send(QNetworkRequest request) override;
    void close() override;

private:
    // Shared with running requests, which may end after this client is gone.
    std::shared_ptr<std::function<void()>> m_onFailure;
    std::shared_ptr<TileHttpClient> m_client;
};
