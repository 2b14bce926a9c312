#pragma once

#include "tools/demo_platform/demo_delays.h"
#include "tools/demo_platform/router.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

#include <chrono>

// HTTP/1.1 over TLS for the demo platform: keep-alive, Content-Length
// bodies, WebSocket upgrades handed to Qt WebSockets, and firm limits so that
// no input a client sends can stop it from serving the next request.
//
// Refusals: malformed request line, header or percent-encoding 400; a
// chunked body 411, any other transfer coding 501; a head over the limit 431;
// a body over the limit 413. Each closes the connection after the answer.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qsizetype maxHeadBytes = 16 * 1024;
        qint64 maxBodyBytes = 1024 * 1024;
        // Paths whose requests may carry more (uploads), with their limit.
        QHash<QString, qint64> largeBodyPaths;
        // A connection with no request in progress is closed after this.
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
        // A client that does not finish the TLS handshake in time is dropped.
        std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
    };

    explicit HttpServer(const Router &router, QObject *parent = nullptr);
    ~HttpServer() override;

    void setTlsConfiguration(const QSslConfiguration &configuration);
    void setLimits(const Limits &limits) { m_limits = limits; }
    Limits limits() const { return m_limits; }

    bool listen(const QHostAddress &address, quint16 port = 0);
    void close();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // Connections still open as HTTP (upgraded ones are no longer counted).
    int connectionCount() const;

private:
    void acceptPending();

    const Router &m_router;
    QSslServer m_server;
    Limits m_limits;
    // The connections' paced and draining writes.
    DemoDelays m_delays;
};
