// demo-platform --ca-dir DIR [--port N] [--fleet-assets N --stream-rate N
//                                          [--realistic-fleet]]
//
// --fleet-assets and --stream-rate grow the fixture fleet and its live
// stream to the sizes the fleet benchmarks drive the app with;
// --realistic-fleet spreads every asset out as a real fleet is spread
// (city clusters and open country) instead of on the depots' few points.
//
// Asset control: --asset-control-changes SECONDS (another user renames an
// asset that often), --asset-control-stall-bootstrap MS,
// --asset-control-scope-gone 403|404 (the asset list refuses from its
// second request on), --asset-control-device-log-403 and
// --asset-control-scopes N (a hierarchy of N more customers and sites).
//
// Maintenance: --maintenance-new-guides (a rule's intervals may name guides
// to be made with the rule).
//
// History: --history-parked-heartbeat SECONDS (while parked with the engine
// off, a tracker reports only that often, as a real one sleeps).
//
// Notifications hub: --native-hub-missing (the inbox and its summary answer
// 404, as a platform without the native hub does).
//
// --state-file PATH keeps what a platform keeps of its accounts (sessions,
// synced preferences and tab sets, maintenance writes, pre-starts received) in
// PATH across restarts, written whole whenever it changes.
//
// Serves the demo platform on 127.0.0.1 until SIGTERM or SIGINT. Prints
// exactly one line, "listening https://127.0.0.1:PORT", once it accepts
// connections, so that scripts can wait for it and read the port.
#include "toolkit/foundation/unix_signal_quit.h"
#include "tools/demo_platform/certificate_authority.h"
#include "tools/demo_platform/demo_platform.h"
#include "tools/demo_platform/routes/asset_control_knobs.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/history_routes.h"
#include "tools/demo_platform/routes/kept_state.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "demo-platform: %s\n", qPrintable(message));
    return 1;
}

std::optional<int> positiveNumber(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number > 0 ? std::optional(number) : std::nullopt;
}

// Pushes come every 10 ms, each moving its share of the rate.
void growFleet(DemoFleet &fleet, int assets, int updatesPerSecond, DemoFleetSpread spread)
{
    constexpr int kPushesPerSecond = 100;
    fleet.regenerate(assets, spread);
    fleet.setPushInterval(std::chrono::milliseconds(1000 / kPushesPerSecond),
                          std::max(1, updatesPerSecond / kPushesPerSecond));
}

} // namespace

int main(int argc, char **argv)
{
    // The platform draws pictures with text (asset photos, camera photos),
    // which takes a GUI application; as a server it never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("demo-platform"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the Corvessen demo platform on 127.0.0.1 over TLS."));
    parser.addHelpOption();
    const QCommandLineOption caDir(QStringLiteral("ca-dir"),
                                   QStringLiteral("Directory of the local CA (made if missing)."),
                                   QStringLiteral("dir"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Port to listen on; 0 or absent picks a free one."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption fleetAssets(
        QStringLiteral("fleet-assets"),
        QStringLiteral("Assets in the fixture fleet (the first 300 stay as they are)."),
        QStringLiteral("count"));
    const QCommandLineOption streamRate(
        QStringLiteral("stream-rate"),
        QStringLiteral("Asset updates per second on the live stream, across the fleet."),
        QStringLiteral("count"));
    const QCommandLineOption realisticFleet(
        QStringLiteral("realistic-fleet"),
        QStringLiteral("With --fleet-assets: every asset at its own place, in city clusters and "
                       "open country."));
    parser.addOption(caDir);
    parser.addOption(port);
    parser.addOption(fleetAssets);
    parser.addOption(streamRate);
    parser.addOption(realisticFleet);
    const QCommandLineOption assetChanges(
        QStringLiteral("asset-control-changes"),
        QStringLiteral("Another user renames an asset every so many seconds."),
        QStringLiteral("seconds"));
    const QCommandLineOption assetBootstrapStall(
        QStringLiteral("asset-control-stall-bootstrap"),
        QStringLiteral("The asset-control bootstrap answers this many milliseconds late."),
        QStringLiteral("ms"));
    const QCommandLineOption assetScopeGone(
        QStringLiteral("asset-control-scope-gone"),
        QStringLiteral("The asset list answers 403 or 404 from its second request on."),
        QStringLiteral("status"));
    const QCommandLineOption assetDeviceLog403(QStringLiteral("asset-control-device-log-403"),
                                               QStringLiteral("The device log answers 403."));
    const QCommandLineOption assetScopes(
        QStringLiteral("asset-control-scopes"),
        QStringLiteral("Customers and sites added to the asset-control hierarchy."),
        QStringLiteral("count"));
    const QCommandLineOption maintenanceNewGuides(
        QStringLiteral("maintenance-new-guides"),
        QStringLiteral("Maintenance rules may create their work order guides."));
    const QCommandLineOption parkedHeartbeat(
        QStringLiteral("history-parked-heartbeat"),
        QStringLiteral("While parked, a tracker's history holds a report only this often."),
        QStringLiteral("seconds"));
    const QCommandLineOption hubMissing(
        QStringLiteral("native-hub-missing"),
        QStringLiteral("The native inbox and its summary answer 404, as on an older platform."));
    const QCommandLineOption stateFile(
        QStringLiteral("state-file"),
        QStringLiteral("Keeps the accounts' state in this file across restarts."),
        QStringLiteral("path"));
    parser.addOptions({assetChanges, assetBootstrapStall, assetScopeGone, assetDeviceLog403,
                       assetScopes, maintenanceNewGuides, parkedHeartbeat, hubMissing, stateFile});
    parser.process(app);

    if (!parser.isSet(caDir) || parser.value(caDir).isEmpty())
        return fail(QStringLiteral("--ca-dir is required"));
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535"));

    const UnixSignalQuit signalQuit;

    CertificateAuthority authority(parser.value(caDir));
    if (!authority.ensure())
        return fail(authority.errorString());

    DemoPlatform platform(authority);
    if (parser.isSet(fleetAssets) || parser.isSet(streamRate)) {
        const std::optional<int> assets = positiveNumber(parser.value(fleetAssets));
        const std::optional<int> rate = positiveNumber(parser.value(streamRate));
        if (!assets || !rate)
            return fail(
                QStringLiteral("--fleet-assets and --stream-rate go together, as numbers above 0"));
        growFleet(platform.state().feature<DemoFleet>(), *assets, *rate,
                  parser.isSet(realisticFleet) ? DemoFleetSpread::Realistic
                                               : DemoFleetSpread::Depots);
    } else if (parser.isSet(realisticFleet)) {
        return fail(QStringLiteral("--realistic-fleet goes with --fleet-assets"));
    }
    DemoAssetControlKnobs knobs;
    knobs.deviceLogForbidden = parser.isSet(assetDeviceLog403);
    if (parser.isSet(assetChanges)) {
        const std::optional<int> seconds = positiveNumber(parser.value(assetChanges));
        if (!seconds)
            return fail(QStringLiteral("--asset-control-changes must be a number above 0"));
        knobs.changeEvery = std::chrono::seconds(*seconds);
    }
    if (parser.isSet(assetBootstrapStall)) {
        const std::optional<int> stall = positiveNumber(parser.value(assetBootstrapStall));
        if (!stall)
            return fail(QStringLiteral("--asset-control-stall-bootstrap must be a number above 0"));
        knobs.bootstrapStall = std::chrono::milliseconds(*stall);
    }
    if (parser.isSet(assetScopeGone)) {
        const std::optional<int> status = positiveNumber(parser.value(assetScopeGone));
        if (status != 403 && status != 404)
            return fail(QStringLiteral("--asset-control-scope-gone must be 403 or 404"));
        knobs.scopeGone = status;
    }
    if (parser.isSet(assetScopes)) {
        const std::optional<int> scopes = positiveNumber(parser.value(assetScopes));
        if (!scopes)
            return fail(QStringLiteral("--asset-control-scopes must be a number above 0"));
        knobs.extraScopes = *scopes;
    }
    applyDemoAssetControlKnobs(platform.state(), knobs);
    platform.state().feature<DemoMaintenance>().newGuides = parser.isSet(maintenanceNewGuides);
    if (parser.isSet(parkedHeartbeat)) {
        const std::optional<int> seconds = positiveNumber(parser.value(parkedHeartbeat));
        if (!seconds)
            return fail(QStringLiteral("--history-parked-heartbeat must be a number above 0"));
        platform.state().feature<DemoHistory>().parkedHeartbeatSeconds = *seconds;
    }
    if (parser.isSet(hubMissing)) {
        DemoNativeHub &hub = platform.state().feature<DemoNativeHub>();
        hub.status.insert(QStringLiteral("inbox"), 404);
        hub.status.insert(QStringLiteral("summary"), 404);
    }
    // Written after every change the last second saw, and once more on the
    // way out.
    std::unique_ptr<DemoKeptStateFile> kept;
    QTimer keeper;
    if (parser.isSet(stateFile)) {
        kept = std::make_unique<DemoKeptStateFile>(platform.state(), parser.value(stateFile));
        QString error;
        if (!kept->load(&error))
            return fail(error);
        const auto save = [&kept] {
            QString problem;
            if (!kept->save(&problem))
                std::fprintf(stderr, "demo-platform: %s\n", qPrintable(problem));
        };
        QObject::connect(&keeper, &QTimer::timeout, save);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, save);
        keeper.start(1000);
    }
    if (!platform.listen(quint16(portNumber)))
        return fail(QStringLiteral("cannot listen: ") + platform.errorString());

    std::printf("listening %s\n", qPrintable(platform.origin().toString()));
    std::fflush(stdout);
    return app.exec();
}
