#pragma once

#include "app/storage/account_json_file.h"
#include "app/storage/account_scope.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/notifier.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The account whose maintenance preferences are meant.
class MaintenancePreferencesScope
{
public:
    // `origin` must name the same scheme, host and port as `platformOrigin`
    // (AccountFormatException "Invalid maintenance preferences platform.");
    // the id 1 to 19 digits up to 9223372036854775807 without a leading zero
    // ("Invalid maintenance preferences account.").
    MaintenancePreferencesScope(const QUrl &origin, const QString &websiteUserId,
                                const QUrl &platformOrigin);

    const AccountScope &account() const { return *m_account; }
    // The origin text, "|" and the website user id.
    QString accountNamespace() const { return m_account->accountNamespace(); }

    friend bool operator==(const MaintenancePreferencesScope &a,
                           const MaintenancePreferencesScope &b)
    {
        return a.account() == b.account();
    }

private:
    std::optional<AccountScope> m_account;
};

class MaintenancePreferencesException : public AppException
{
public:
    using AppException::AppException;
};

// The remembered rules view: quick filter, rule filters, sort and the
// width of the details pane.
struct MaintenanceRuleView
{
    QString filter;
    QStringList types;
    QStringList kinds;
    std::optional<QString> scope;
    std::optional<QString> scopeClientId;
    std::optional<QString> sort;
    std::optional<double> detailsWidth;

    QJsonObject toJson() const;
    // None for a value that breaks any rule: the view is taken whole or not.
    static std::optional<MaintenanceRuleView> fromJson(const QJsonValue &value);

    friend bool operator==(const MaintenanceRuleView &, const MaintenanceRuleView &) = default;
};

// The remembered client as every maintenance tab of one account shares it.
using MaintenanceClientSelection = ValueNotifier<std::optional<QString>>;

// The maintenance preference files of an account, directly in the support
// directory: "<sha256 of the namespace>.json" holds the remembered client
// and "<…>.rules.json" the rules view, each with the account members of
// every per-account file. Steps on one file never overlap (SerialFileChain);
// the shared selections and the last-saved intents are process-wide, keyed
// by path, so that stores of one account agree.
class MaintenanceClientPreferencesStore
{
public:
    explicit MaintenanceClientPreferencesStore(SupportDirectoryProvider directory);

    // None when nothing is remembered. Throws
    // MaintenancePreferencesException when the file cannot be read.
    QCoro::Task<std::optional<QString>> load(MaintenancePreferencesScope scope);
    // The last request wins: a save overtaken by a later one writes nothing.
    // A file that cannot be read is set aside once (".corrupt") and replaced.
    // Throws AccountFormatException "Invalid remembered maintenance client."
    // for an unusable id, before anything else.
    QCoro::Task<void> save(MaintenancePreferencesScope scope, QString clientId);
    // The account's shared selection: what saves of this process chose.
    QCoro::Task<MaintenanceClientSelection *> client(MaintenancePreferencesScope scope);

    // None for a missing or unusable file; only a failure to find the
    // support directory is thrown.
    QCoro::Task<std::optional<MaintenanceRuleView>> loadRuleView(MaintenancePreferencesScope scope);
    // Every request is written, in order.
    QCoro::Task<void> saveRuleView(MaintenancePreferencesScope scope, MaintenanceRuleView view);

    // 1 to 256 characters, trimmed, without control characters.
    static bool validClientId(const QString &id);

private:
    QCoro::Task<QString> _directory();
    static std::optional<QString> _read(const AccountJsonFile &file,
                                        const MaintenancePreferencesScope &scope);

    SupportDirectoryProvider m_directory;
    // Asked once: a failed lookup stays failed.
    std::optional<QString> m_directoryPath;
    bool m_directoryFailed = false;
};
