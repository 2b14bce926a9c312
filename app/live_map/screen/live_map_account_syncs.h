#pragma once

#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "toolkit/widgets/notifier.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class LiveMapApi;

// The account-level preference sync of every account verified since the
// last reset, each with the platform client that carries its traffic and
// the session it was made for; and the sync of the account verified last,
// which the map screens and the sync indicator follow.
class LiveMapAccountSyncs : public QObject
{
    Q_OBJECT

public:
    // Makes the client of one account's sync, bound to `session`.
    using ClientFactory = std::function<std::unique_ptr<LiveMapApi>(const QString &session)>;

    LiveMapAccountSyncs(QUrl platformOrigin, ClientFactory makeClient,
                        SupportDirectoryProvider directory, QObject *parent = nullptr);
    // Clears.
    ~LiveMapAccountSyncs() override;

    // How each sync reaches the platform, over the client of its account:
    // the session the client is pinned to, checked again before every
    // exchange, and a write's CSRF token from the platform's bootstrap.
    // Fails with the client's errors, or LiveMapStateException once `api`
    // is gone.
    static NativePreferencesSync::Fetcher transport(QPointer<LiveMapApi> api);

    // Keeps one sync per account and session: a sync made for another
    // session of the account is disposed with its client and replaced. A new
    // sync starts a refresh. The account's sync becomes the current one.
    void ensure(const MapViewScope &scope, const QString &session);
    // The account's sync, if it has one (the map view store's resolver).
    QPointer<NativePreferencesSync> resolve(const MapViewScope &scope) const;
    // The same by the account's namespace (the bookmarks store's resolver).
    QPointer<NativePreferencesSync> resolve(const QString &accountNamespace) const;
    ValueNotifier<QPointer<NativePreferencesSync>> &current() { return m_current; }
    // Starts a refresh of every sync.
    void refreshAll();
    // Disposes every sync and closes its client (account reset, sign-out).
    void clear();

private:
    // Ends every sync and client without telling listeners: the destructor's
    // listeners may be widgets that are being torn down with it.
    void closeAll();

    struct Entry
    {
        QPointer<NativePreferencesSync> sync;
        std::unique_ptr<LiveMapApi> api;
        QString session;
    };

    QUrl m_platformOrigin;
    ClientFactory m_makeClient;
    SupportDirectoryProvider m_directory;
    QHash<QString, std::shared_ptr<Entry>> m_syncs;
    ValueNotifier<QPointer<NativePreferencesSync>> m_current;
};
