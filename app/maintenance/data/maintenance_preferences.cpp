/*
 * Keeps two small JSON files per account, one for the remembered client and one for the rules
 * view, and checks strictly what it reads back. A store first resolves the support directory,
 * derives the file path from the account, then waits for its turn on that path before touching the
 * disk. Client saves also draw a number from a process-wide counter, so that a late one can tell
 * that a newer choice is already written. The static tables and the counter have no lock, so calls
 * must stay on one thread. Bad client data is reported or set aside, while a bad rules view just
 * reads as none.
 */
#include "app/maintenance/data/maintenance_preferences.h"

#include "app/storage/account_store_exception.h"
#include "app/storage/serial_file_chain.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

constexpr qint64 kFileCap = 4096;

const QString kUnreadable = QStringLiteral(
    "The remembered maintenance client could not be read. The existing data has been kept.");

// The unreadable text doubles as a marker: _read throws it for damaged content and save compares
// against it, so it must stay different from the other messages here.
AccountJsonFile clientFile(const QString &directory)
{
    return AccountJsonFile(
        {.folder = {},
         .sizeCap = kFileCap,
         .unreadable = kUnreadable,
         .readFailed = QStringLiteral("The remembered maintenance client could not be read."),
         .tooLarge = QStringLiteral("The maintenance client could not be remembered."),
         .saveFailed = QStringLiteral("The maintenance client could not be remembered.")},
        directory);
}

// The suffix gives the rules view a path of its own, so its reads and writes queue separately from
// those of the client file.
AccountJsonFile ruleViewFile(const QString &directory)
{
    const QString failed = QStringLiteral("The rules view could not be remembered.");
    return AccountJsonFile({.folder = {},
                            .sizeCap = kFileCap,
                            .unreadable = failed,
                            .readFailed = failed,
                            .tooLarge = failed,
                            .saveFailed = failed,
                            .suffix = QStringLiteral(".rules")},
                           directory);
}

// Process-wide, keyed by path: every store of one account shares them.
std::unordered_map<QString, std::unique_ptr<MaintenanceClientSelection>> &selections()
{
    static std::unordered_map<QString, std::unique_ptr<MaintenanceClientSelection>> table;
    return table;
}

QHash<QString, quint64> &lastSavedIntent()
{
    static QHash<QString, quint64> table;
    return table;
}

quint64 &saveCounter()
{
    static quint64 counter = 0;
    return counter;
}

// Creates the entry on first use. The table owns the object and nothing here removes entries, so
// the returned pointer stays valid while other paths are added.
MaintenanceClientSelection *selectionFor(const QString &path)
{
    std::unique_ptr<MaintenanceClientSelection> &selection = selections()[path];
    if (!selection)
        selection = std::make_unique<MaintenanceClientSelection>();
    return selection.get();
}

// Both bounds are inclusive. With a least of 0 an empty text passes, since all_of holds for an
// empty range; the quick filter relies on that.
bool matches(const QString &text, bool (*allowed)(QChar), int least, int most)
{
    return text.size() >= least && text.size() <= most
        && std::all_of(text.cbegin(), text.cend(), allowed);
}

// A missing member gives an empty list and leaves ok alone, while null or any other non-array
// clears it. The flag is never set to true here, so one flag can cover several calls if the caller
// starts it as true.
QStringList textList(const QJsonValue &value, bool *ok)
{
    QStringList out;
    if (value.isUndefined())
        return out;
    if (!value.isArray()) {
        *ok = false;
        return out;
    }
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString()) {
            *ok = false;
            return out;
        }
        out.append(item.toString());
    }
    return out;
}

// Accepts one of three prefixes followed by 1 to 19 ASCII digits without a leading zero: "site-42"
// passes, "site-042" and "site-" do not. The digits are only checked as text, not against an
// integer range.
bool scopeText(const QString &scope)
{
    for (const QString &prefix :
         {QStringLiteral("customer-"), QStringLiteral("site-"), QStringLiteral("asset-")}) {
        if (!scope.startsWith(prefix))
            continue;
        const QString id = scope.mid(prefix.size());
        return !id.isEmpty() && id.size() <= 19 && id.front() != u'0'
            && std::all_of(id.cbegin(), id.cend(),
                           [](QChar c) { return c.isDigit() && c <= u'9'; });
    }
    return false;
}

} // namespace

MaintenancePreferencesScope::MaintenancePreferencesScope(const QUrl &origin,
                                                         const QString &websiteUserId,
                                                         const QUrl &platformOrigin)
{
    // The digit check is needed beside the conversion because toLongLong also takes signs and
    // surrounding spaces, so "+5" would convert. The emptiness test must come first, as front()
    // needs at least one character.
    const bool digits = !websiteUserId.isEmpty() && websiteUserId.size() <= 19
        && websiteUserId.front() != u'0'
        && std::all_of(websiteUserId.cbegin(), websiteUserId.cend(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    // Catches what the length limit lets through: 9999999999999999999 has 19 digits but exceeds
    // the 64-bit range, so ok becomes false.
    const qint64 id = websiteUserId.toLongLong(&ok);
    if (!digits || !ok)
        throw AccountFormatException(QStringLiteral("Invalid maintenance preferences account."));
    m_account = AccountScope::make(origin, id, platformOrigin);
    if (!m_account)
        throw AccountFormatException(QStringLiteral("Invalid maintenance preferences platform."));
}

// Optional parts are left out instead of written as null, which fromJson would refuse. Nothing is
// validated here: a width of 150 would be written, and fromJson would then reject the whole view
// on the next load.
QJsonObject MaintenanceRuleView::toJson() const
{
    QJsonObject json {{QStringLiteral("filter"), filter}};
    // Works on a copy, so the view keeps its own order, and the same set of filters gives the same
    // text whatever order they were picked in.
    const auto sorted = [](QStringList values) {
        values.sort();
        return QJsonArray::fromStringList(values);
    };
    if (!types.isEmpty())
        json.insert(QStringLiteral("types"), sorted(types));
    if (!kinds.isEmpty())
        json.insert(QStringLiteral("kinds"), sorted(kinds));
    // The two members travel together, because fromJson refuses a scope that has no client id
    // beside it.
    if (scope && scopeClientId) {
        json.insert(QStringLiteral("scope"), *scope);
        json.insert(QStringLiteral("scope_client_id"), *scopeClientId);
    }
    if (sort)
        json.insert(QStringLiteral("sort"), *sort);
    if (detailsWidth)
        json.insert(QStringLiteral("details_width"), *detailsWidth);
    return json;
}

std::optional<MaintenanceRuleView> MaintenanceRuleView::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    MaintenanceRuleView view;
    const QJsonValue filter = json.value(u"filter");
    view.filter = filter.toString();
    const auto filterChar = [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'_'; };
    // toString gives an empty text for a non-string, and an empty filter is valid, so the type has
    // to be tested separately.
    if (!filter.isString() || !matches(view.filter, filterChar, 0, 40))
        return std::nullopt;
    bool ok = true;
    view.types = textList(json.value(u"types"), &ok);
    view.kinds = textList(json.value(u"kinds"), &ok);
    if (!ok || view.types.size() > 20)
        return std::nullopt;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (const QString &type : view.types) {
        if (!matches(type, digit, 1, 3))
            return std::nullopt;
    }
    for (const QString &kind : view.kinds) {
        if (kind != u"hours" && kind != u"km" && kind != u"time")
            return std::nullopt;
    }
    const QJsonValue scope = json.value(u"scope");
    if (!scope.isUndefined()) {
        // The client id is looked at only when a scope exists; on its own it is ignored and does
        // not spoil the view.
        const QJsonValue client = json.value(u"scope_client_id");
        if (!scope.isString() || !scopeText(scope.toString()) || !client.isString()
            || !MaintenanceClientPreferencesStore::validClientId(client.toString()))
            return std::nullopt;
        view.scope = scope.toString();
        view.scopeClientId = client.toString();
    }
    const QJsonValue sort = json.value(u"sort");
    if (!sort.isUndefined()) {
        static const QStringList sorts {QStringLiteral("rule"),  QStringLiteral("-rule"),
                                        QStringLiteral("asset"), QStringLiteral("-asset"),
                                        QStringLiteral("due"),   QStringLiteral("-due")};
        if (!sort.isString() || !sorts.contains(sort.toString()))
            return std::nullopt;
        view.sort = sort.toString();
    }
    const QJsonValue width = json.value(u"details_width");
    if (!width.isUndefined()) {
        // Both ends are allowed, so 200 and 2000 pass and 199.5 fails.
        if (!width.isDouble() || width.toDouble() < 200 || width.toDouble() > 2000)
            return std::nullopt;
        view.detailsWidth = width.toDouble();
    }
    return view;
}

MaintenanceClientPreferencesStore::MaintenanceClientPreferencesStore(
    SupportDirectoryProvider directory)
    : m_directory(std::move(directory))
{ }

// Spaces inside an id are fine, but one at either end fails because trimming would change the
// text. Length is counted in UTF-16 units, as QString does.
bool MaintenanceClientPreferencesStore::validClientId(const QString &id)
{
    if (id.isEmpty() || id.size() > 256 || id.trimmed() != id)
        return false;
    return std::none_of(id.cbegin(), id.cend(),
                        [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

// A found path is remembered, and so is a failure: later calls on this store throw at once without
// asking the provider again. Whatever the provider throws is replaced by one message.
QCoro::Task<QString> MaintenanceClientPreferencesStore::_directory()
{
    const QString inaccessible
        = QStringLiteral("The remembered maintenance client could not be accessed.");
    if (m_directoryFailed)
        throw MaintenancePreferencesException(inaccessible);
    if (!m_directoryPath) {
        try {
            const QString path = co_await m_directory();
            m_directoryPath = path;
        } catch (...) {
            m_directoryFailed = true;
            throw MaintenancePreferencesException(inaccessible);
        }
    }
    const QString path = *m_directoryPath;
    co_return path;
}

std::optional<QString>
MaintenanceClientPreferencesStore::_read(const AccountJsonFile &file,
                                         const MaintenancePreferencesScope &scope)
{
    const QString path = file.path(scope.account());
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link test is needed to keep
    // such a path from passing as a missing file. It is refused below like other links.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (!info.isFile() || info.isSymLink())
        throw MaintenancePreferencesException(kUnreadable);
    std::optional<QJsonObject> object;
    try {
        object = file.read(scope.account());
    } catch (const AccountFileUnreadableException &) {
        throw MaintenancePreferencesException(kUnreadable);
    } catch (const AccountStoreException &error) {
        throw MaintenancePreferencesException(error.message());
    }
    if (!object)
        return std::nullopt;
    const QJsonValue client = object->value(u"client_id");
    // The member count is exact: client_id plus three others. A file with an extra or a missing
    // member counts as unreadable, even if its client id is fine.
    if (object->size() != 4 || !client.isString() || !validClientId(client.toString()))
        throw MaintenancePreferencesException(kUnreadable);
    return client.toString();
}

QCoro::Task<std::optional<QString>>
MaintenanceClientPreferencesStore::load(MaintenancePreferencesScope scope)
{
    const QString directory = co_await _directory();
    const AccountJsonFile file = clientFile(directory);
    // The turn is a local so that it lasts until the coroutine ends, which keeps a save on the
    // same path from running in the middle of the read.
    const auto turn = co_await SerialFileChain::turn(file.path(scope.account()));
    const std::optional<QString> client = _read(file, scope);
    co_return client;
}

QCoro::Task<void> MaintenanceClientPreferencesStore::save(MaintenancePreferencesScope scope,
                                                          QString clientId)
{
    if (!validClientId(clientId))
        throw AccountFormatException(QStringLiteral("Invalid remembered maintenance client."));
    // Taken before the first suspension, so the numbers follow the order of the requests and not
    // the order in which directory lookups or turns finish.
    const quint64 intent = ++saveCounter();
    const QString directory = co_await _directory();
    const AccountJsonFile file = clientFile(directory);
    const QString path = file.path(scope.account());
    const auto turn = co_await SerialFileChain::turn(path);
    // If saves 1 and 2 are requested and 2 gets its turn first, 2 is recorded for the path and 1
    // then returns without writing. It ends normally, so its caller sees no error.
    if (intent < lastSavedIntent().value(path, 0))
        co_return;
    try {
        // The value is not used; the read only finds out whether the existing file is damaged and
        // must be moved before it is overwritten.
        _read(file, scope);
    } catch (const MaintenancePreferencesException &error) {
        // Other failures, such as a file that could not be opened, say nothing about the content,
        // so the file stays where it is and the save fails.
        if (error.message() != kUnreadable)
            throw;
        // Kept aside once, so that one bad file does not block every
        // later choice.
        const QString aside = path + QStringLiteral(".corrupt");
        // QFile::rename does not overwrite, so an earlier aside copy has to go first. Only the
        // latest bad file is kept, and if the move fails the original error is thrown and nothing
        // is written.
        QFile::remove(aside);
        if (!QFile::rename(path, aside))
            throw;
    }
    const QByteArray text = AccountJsonFile::encode(
        scope.account(), {{QStringLiteral("client_id"), jsonString(clientId)}});
    try {
        file.write(scope.account(), text);
    } catch (const AccountStoreException &error) {
        throw MaintenancePreferencesException(error.message());
    }
    // Reached only after a successful write. A failed save therefore neither blocks an older one
    // still waiting nor changes what the tabs show.
    lastSavedIntent().insert(path, intent);
    selectionFor(path)->setValue(clientId);
}

// Does not read the file, so a caller that wants the stored choice has to call load as well. The
// pointer belongs to the process-wide table and must not be deleted.
QCoro::Task<MaintenanceClientSelection *>
MaintenanceClientPreferencesStore::client(MaintenancePreferencesScope scope)
{
    const QString directory = co_await _directory();
    MaintenanceClientSelection *selection
        = selectionFor(clientFile(directory).path(scope.account()));
    co_return selection;
}

QCoro::Task<std::optional<MaintenanceRuleView>>
MaintenanceClientPreferencesStore::loadRuleView(MaintenancePreferencesScope scope)
{
    // This and the wait for the turn stand outside the try block, so a failed directory lookup
    // reaches the caller while trouble with the file itself ends as none.
    const QString directory = co_await _directory();
    const AccountJsonFile file = ruleViewFile(directory);
    const auto turn = co_await SerialFileChain::turn(file.path(scope.account()));
    std::optional<MaintenanceRuleView> view;
    try {
        const QFileInfo info(file.path(scope.account()));
        if (info.isFile() && !info.isSymLink()) {
            if (const std::optional<QJsonObject> object = file.read(scope.account()))
                view = MaintenanceRuleView::fromJson(object->value(u"view"));
        }
    } catch (const std::exception &) {
        view.reset();
    }
    co_return view;
}

QCoro::Task<void> MaintenanceClientPreferencesStore::saveRuleView(MaintenancePreferencesScope scope,
                                                                  MaintenanceRuleView view)
{
    const QString directory = co_await _directory();
    // Unlike save, this neither inspects the old file nor compares intents, so the last request to
    // get its turn decides the content.
    const AccountJsonFile file = ruleViewFile(directory);
    const auto turn = co_await SerialFileChain::turn(file.path(scope.account()));
    const QByteArray text = AccountJsonFile::encode(
        scope.account(), {{QStringLiteral("view"), compactJson(view.toJson())}});
    try {
        file.write(scope.account(), text);
    } catch (const AccountStoreException &error) {
        throw MaintenancePreferencesException(error.message());
    }
}
