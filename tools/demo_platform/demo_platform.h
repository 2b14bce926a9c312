#pragma once

#include "tools/demo_platform/certificate_authority.h"
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/http_server.h"
#include "tools/demo_platform/router.h"

#include <QObject>
#include <QUrl>

// The web platform as the client sees it, on 127.0.0.1 over TLS: every
// feature's routes over one in-memory DemoState. Tests run it in-process
// (see tests/support/demo_platform_fixture.h); the `demo-platform` program
// runs it for the run command.
class DemoPlatform : public QObject
{
    Q_OBJECT

public:
    // `authority` must have been ensure()d; its server certificate is used.
    explicit DemoPlatform(const CertificateAuthority &authority, QObject *parent = nullptr);
    ~DemoPlatform() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one.
    bool listen(quint16 port = 0);
    QString errorString() const { return m_server.errorString(); }
    quint16 port() const { return m_server.port(); }
    // "https://127.0.0.1:PORT".
    QUrl origin() const;

    DemoState &state() { return m_state; }
    Router &router() { return m_router; }
    HttpServer &server() { return m_server; }

private:
    DemoState m_state;
    Router m_router;
    HttpServer m_server;
};
