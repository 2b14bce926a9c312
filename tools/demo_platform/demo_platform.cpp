/*
 * Assembles the demo platform: one server, one router and one state object, with every route group
 * registered on the same router and state. The constructor completes the TLS setup, the body
 * limits and the routes before listen() can be called, so the first connection already finds them
 * in place. Requests then go from the server to the router it was built with, and routes share
 * data through the common state.
 */
#include "tools/demo_platform/demo_platform.h"

#include "tools/demo_platform/routes/account_routes.h"
#include "tools/demo_platform/routes/ai_chat_routes.h"
#include "tools/demo_platform/routes/asset_activity_routes.h"
#include "tools/demo_platform/routes/asset_insights_routes.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/beacon_routes.h"
#include "tools/demo_platform/routes/compact_routes.h"
#include "tools/demo_platform/routes/gauges_routes.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kiosk_pin_routes.h"
#include "tools/demo_platform/routes/kiosk_routes.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/map_search_routes.h"
#include "tools/demo_platform/routes/map_tools_edit_routes.h"
#include "tools/demo_platform/routes/map_tools_routes.h"
#include "tools/demo_platform/routes/native_hub_routes.h"
#include "tools/demo_platform/routes/native_hub_search_routes.h"
#include "tools/demo_platform/routes/online_prestart_routes.h"
#include "tools/demo_platform/routes/prestart_history_routes.h"
#include "tools/demo_platform/routes/profile_routes.h"
#include "tools/demo_platform/routes/routes.h"

#include <QHostAddress>

// The server is built around a reference to m_router, so the router has to be declared before it.
// The authority is used only during construction, to obtain the TLS configuration.
DemoPlatform::DemoPlatform(const CertificateAuthority &authority, QObject *parent)
    : QObject(parent)
    , m_server(m_router)
{
    m_server.setTlsConfiguration(authority.serverConfiguration());
    // The limits are copied, extended and set back, so the server's other limits keep their
    // values. The added entry gives one path its own body size limit.
    HttpServer::Limits limits = m_server.limits();
    limits.largeBodyPaths.insert(DemoAccountPages::kQualificationSavePath,
                                 DemoAccountPages::kMaxUploadRequestBytes);
    m_server.setLimits(limits);
    // Each call receives the same two objects, so a change one route group makes to the state is
    // visible to the others.
    registerSessionRoutes(m_router, m_state);
    registerPagesRoutes(m_router, m_state);
    registerAssetPagesRoutes(m_router, m_state);
    registerMapRoutes(m_router, m_state);
    registerFleetRoutes(m_router, m_state);
    registerTileRoutes(m_router, m_state);
    registerUpdateRoutes(m_router, m_state);
    registerWorkspaceRoutes(m_router, m_state);
    registerPreferencesRoutes(m_router, m_state);
    registerImmobilisationRoutes(m_router, m_state);
    registerMapStatsRoutes(m_router, m_state);
    registerHistoryRoutes(m_router, m_state);
    registerGoogleMapsRoutes(m_router, m_state);
    registerFleetPanelRoutes(m_router, m_state);
    registerAssetControlRoutes(m_router, m_state);
    registerAccountSessionRoutes(m_router, m_state);
    registerHomeRoutes(m_router, m_state);
    registerNavigationRoutes(m_router, m_state);
    registerDesktopChromeRoutes(m_router, m_state);
    registerAiChatRoutes(m_router, m_state);
    registerProfileRoutes(m_router, m_state);
    registerCompactRoutes(m_router, m_state);
    registerMapToolsRoutes(m_router, m_state);
    registerNativeHubSearchRoutes(m_router, m_state);
    registerNativeHubRoutes(m_router, m_state);
    registerMapToolsEditRoutes(m_router, m_state);
    registerAssetTrackerRoutes(m_router, m_state);
    registerAssetActivityRoutes(m_router, m_state);
    registerAssetInsightsRoutes(m_router, m_state);
    registerGaugesRoutes(m_router, m_state);
    registerBeaconRoutes(m_router, m_state);
    registerMapSearchRoutes(m_router, m_state);
    registerMaintenanceRoutes(m_router, m_state);
    registerHandsetRoutes(m_router, m_state);
    registerOnlinePrestartRoutes(m_router, m_state);
    registerPrestartHistoryRoutes(m_router, m_state);
    registerKioskRoutes(m_router, m_state);
    registerKioskPinRoutes(m_router, m_state);
    registerAccountRoutes(m_router, m_state);
}

// Members are destroyed in reverse order of declaration: server, router, then state. The state
// therefore outlives the server and router that work over it.
DemoPlatform::~DemoPlatform() = default;

// Binds the IPv4 loopback address, which matches the host in origin() and the address in the
// server certificate.
bool DemoPlatform::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QUrl DemoPlatform::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.port());
    return url;
}
