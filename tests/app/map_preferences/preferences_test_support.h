/*
 * Gives preference-sync tests a signed-in device on the demo platform, plus ready-made entries to
 * sync. A device signs in for a session key, hands that key to its API client through a small
 * coroutine, then opens a sync over the client's transport and its own temporary folder. Two
 * devices built on one demo fixture share no local files, so what one learns of the other comes
 * through the platform.
 */
#pragma once

#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_api.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/preferences_routes.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The string is taken by value so that it lives in the coroutine frame; a reference could dangle
// once the caller has returned.
inline QCoro::Task<QString> fixedDirectory(QString directory)
{
    co_return directory;
}

inline SupportDirectoryProvider directoryAt(const QString &directory)
{
    return [directory] { return fixedDirectory(directory); };
}

inline QCoro::Task<std::optional<QString>> fixedSession(QString session)
{
    co_return session;
}

// One device of the demo account: its own platform client, session and
// support folder, syncing through the transport the app's syncs use.
struct SyncDevice
{
    // Members are destroyed in reverse order: the sync goes first, then the client whose raw
    // pointer its transport was given, then the folder.
    QTemporaryDir folder;
    QString session;
    std::unique_ptr<LiveMapApi> api;
    std::unique_ptr<NativePreferencesSync> sync;

    explicit SyncDevice(DemoPlatformFixture &demo,
                        qint64 websiteUserId = DemoPlatformFixture::kDemoManagerId)
    {
        session = demo.signIn(websiteUserId).key;
        api = std::make_unique<LiveMapApi>(demo.origin(),
                                           [key = session] { return fixedSession(key); });
        reopen(demo, websiteUserId);
    }

    // A new sync object on the same folder, as after a restart.
    void reopen(DemoPlatformFixture &demo,
                qint64 websiteUserId = DemoPlatformFixture::kDemoManagerId,
                std::optional<NativePreferencesSync::Fetcher> fetcher = std::nullopt)
    {
        // The old sync is disposed before its successor opens the same folder. The user id falls
        // back to the demo manager, not to the id the device was built with, so a device of
        // another user must pass its id again.
        if (sync)
            sync->dispose();
        sync = std::make_unique<NativePreferencesSync>(
            demo.origin(), websiteUserId, demo.origin(),
            fetcher.value_or(LiveMapAccountSyncs::transport(api.get())),
            directoryAt(folder.path()));
    }

    QString filePath() const
    {
        return folder.filePath(QStringLiteral("native_map_sync/") + sync->scope().fileStem()
                               + QStringLiteral(".json"));
    }
};

inline QJsonObject favouriteValue(const QString &assetId)
{
    return {{QStringLiteral("asset_id"), assetId}, {QStringLiteral("client_id"), QJsonValue()}};
}

inline NativePreferenceEntry favourite(const QString &assetId, bool marked = true)
{
    NativePreferenceEntry entry {QStringLiteral("favourite"), QStringLiteral("account:") + assetId};
    // An unmarked entry keeps its section and key but gets no value.
    if (marked)
        entry.value = favouriteValue(assetId);
    return entry;
}

inline NativePreferenceEntry view(const QString &id, const QString &name)
{
    NativePreferenceEntry entry {QStringLiteral("view"), id};
    entry.value
        = QJsonObject {{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("preferences"),
                        QJsonObject {{QStringLiteral("provider"), QStringLiteral("mapbox")}}}};
    return entry;
}
