#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The platform's side of the account preference sync
// ("/map-view/native-preferences/"): per account, items with integer
// revisions, a cursor that only grows, pages of at most pageSize entries,
// op ids that are taken once and acknowledged again when resent, conflicts
// when a change was made against another revision, and tombstones.
// Reached as DemoState::feature<DemoNativePreferences>().
class DemoNativePreferences
{
public:
    struct Item
    {
        QString kind;
        QString key;
        qint64 revision = 0;
        bool deleted = false;
        QJsonObject value;
    };
    struct Account
    {
        qint64 revision = 0;
        // Item key ("kind|key") to its latest state.
        QHash<QString, Item> items;
        // Op id to the revision it made.
        QHash<QString, qint64> applied;
    };

    int pageSize = 500;
    // Answer every request with this status (0: answer normally).
    int failureStatus = 0;
    // Take this many pushes, then answer them with 500 as a reply lost on
    // the way would look.
    int loseReplies = 0;
    // Item keys this platform refuses to the account.
    QSet<QString> unavailable;

    // Every op id received, resends included, in order.
    QStringList receivedOpIds;
    int pulls = 0;
    int pushes = 0;

    Account &account(qint64 websiteUserId) { return m_accounts[websiteUserId]; }
    const QHash<qint64, Account> &accounts() const { return m_accounts; }
    // As another device would change an item, outside any request.
    qint64 put(qint64 websiteUserId, const QString &kind, const QString &key,
               const QJsonObject &value, bool deleted = false);

private:
    QHash<qint64, Account> m_accounts;
};
