/*
 * Keeps the column order and widths of an account in a JSON file of its own, and cleans them up on
 * the way in and out. Both load() and save() turn the namespace into a digest, await the support
 * directory, name the file and wait for its turn before touching it. Content that can't be used
 * loads as none, while an unusable namespace or a failed access throws. normalized() holds the
 * limits that reading and writing share.
 */
#include "app/history/data_list/history_data_preferences.h"

#include "app/storage/serial_file_chain.h"

#include "toolkit/foundation/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Applies to columns and widths separately.
constexpr qsizetype kMaximumEntries = 2048;
constexpr qsizetype kMaximumIdentifier = 16384;
// Checked on writing as well as on reading, so a file that was saved isn't refused for its size
// later.
constexpr qint64 kMaximumFile = 1'048'576;
constexpr double kMaximumWidth = 1600;
constexpr double kUnknownMinimum = 48;

const QString kInvalid = u"Invalid history data preferences."_s;
const QString kPreferencesUnverified
    = u"Your account could not be verified for data column preferences."_s;
const QString kNoAccess = u"Could not access local data column preferences."_s;
const QString kTooLarge = u"Too many data column preferences to save."_s;

bool hasControl(QStringView text)
{
    // Covers the ASCII control characters and DEL; an empty text has none, so callers check for
    // emptiness themselves.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool validIdentifier(const QString &key)
{
    return !key.isEmpty() && key.size() <= kMaximumIdentifier && !hasControl(key);
}

// The available columns come first because their list may be empty, as it is when reading or
// writing a file. The id alone then has to give the minimum, or else the general 48.
double minimumWidth(const QString &key, const QList<HistoryDataColumn> &available)
{
    for (const HistoryDataColumn &column : available) {
        if (column.key() == key)
            return column.minimumWidth();
    }
    if (const std::optional<HistoryDataColumn> column = historyDataColumnFromId(key))
        return column->minimumWidth();
    return kUnknownMinimum;
}

struct PreferencesFile
{
    // The account is the digest, not the namespace. It names the file and is also stored inside
    // it, where readFile() compares the two.
    QString path;
    QString account;
};

// Checks the namespace before any file is named.
QString accountDigest(const QString &accountNamespace)
{
    if (accountNamespace.trimmed().isEmpty() || accountNamespace.size() > 4096
        || hasControl(accountNamespace))
        throw HistoryDataPreferencesStorageException(kPreferencesUnverified);
    // The digest is 64 hexadecimal characters whatever the namespace contains, so separators or
    // great length in it can't affect the file name.
    return QString::fromLatin1(
        QCryptographicHash::hash(accountNamespace.toUtf8(), QCryptographicHash::Sha256).toHex());
}

PreferencesFile fileFor(const QString &directory, const QString &account)
{
    const QString folder = QDir(directory).filePath(u"history_data_preferences"_s);
    // Loading passes through here too, so it also throws when the folder can't be had, instead of
    // reporting that nothing is stored.
    if (!makePrivateFolder(folder))
        throw HistoryDataPreferencesStorageException(kNoAccess);
    return {QDir(folder).filePath(account + u".json"_s), account};
}

// A missing, oversized, malformed or mismatched file gives none, which callers can treat as no
// stored layout. Only a file that exists but can't be opened throws.
std::optional<HistoryDataPreferences> readFile(const PreferencesFile &file)
{
    QFile stored(file.path);
    if (!stored.exists())
        return std::nullopt;
    if (QFileInfo(stored).size() > kMaximumFile)
        return std::nullopt;
    if (!stored.open(QIODevice::ReadOnly))
        throw HistoryDataPreferencesStorageException(kNoAccess);
    // Asks for one byte above the limit, so a file that grew after the size check is noticed:
    // 1,048,577 bytes read means too large, where a read of just the limit would look complete.
    const QByteArray bytes = stored.read(kMaximumFile + 1);
    if (bytes.size() > kMaximumFile)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    // The version has to be the number 1; a string "1" or a missing entry doesn't match.
    if (root.value("version"_L1) != QJsonValue(1) || root.value("account"_L1) != file.account)
        return std::nullopt;
    try {
        return HistoryDataPreferences::fromJson(root.value("preferences"_L1));
    } catch (const HistoryDataPreferencesFormatException &) {
        return std::nullopt;
    }
}

void writeFile(const PreferencesFile &file, const HistoryDataPreferences &preferences)
{
    const QJsonObject root {{u"version"_s, 1},
                            {u"account"_s, file.account},
                            {u"preferences"_s, preferences.normalized({}).toJson()}};
    // The size is checked before anything is written, so preferences that are too large leave the
    // stored file as it was.
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (text.size() > kMaximumFile)
        throw HistoryDataPreferencesStorageException(kTooLarge);
    if (!writePrivateFile(file.path, text))
        throw HistoryDataPreferencesStorageException(kNoAccess);
}

} // namespace

const QStringList &HistoryDataPreferences::defaultColumns()
{
    static const QStringList columns {u"time"_s, u"speed"_s, u"event"_s, u"address"_s,
                                      u"coordinates"_s};
    return columns;
}

// Takes the lists unchecked; duplicates and widths out of range stay until normalized() is called.
HistoryDataPreferences::HistoryDataPreferences(QStringList columns, Widths widths)
    : m_columns(std::move(columns))
    , m_widths(std::move(widths))
{ }

std::optional<double> HistoryDataPreferences::width(const QString &key) const
{
    for (const auto &[column, width] : m_widths) {
        if (column == key)
            return width;
    }
    return std::nullopt;
}

// Returns a cleaned copy in which the first of any duplicates wins. Keys unknown to `available`
// are kept, since only their form is checked.
HistoryDataPreferences
HistoryDataPreferences::normalized(const QList<HistoryDataColumn> &available) const
{
    QStringList columns;
    QSet<QString> seen;
    for (const QString &key : m_columns) {
        if (columns.size() >= kMaximumEntries)
            break;
        if (!validIdentifier(key) || seen.contains(key))
            continue;
        seen.insert(key);
        columns << key;
    }
    Widths widths;
    QSet<QString> sized;
    // The limit counts the entries looked at, whereas for columns it counts the keys accepted, so
    // rejected widths use it up as well.
    for (qsizetype i = 0; i < std::min(m_widths.size(), kMaximumEntries); ++i) {
        const auto &[key, width] = m_widths[i];
        // Zero, negative and non-finite widths are dropped, so the column falls back to its
        // default width. Positive ones are clamped instead: 5000 becomes 1600, and 10 becomes the
        // column's minimum.
        if (!validIdentifier(key) || !std::isfinite(width) || width <= 0 || sized.contains(key))
            continue;
        sized.insert(key);
        widths.append({key, std::clamp(width, minimumWidth(key, available), kMaximumWidth)});
    }
    if (columns.isEmpty())
        columns = defaultColumns();
    return HistoryDataPreferences(columns, widths);
}

QJsonObject HistoryDataPreferences::toJson() const
{
    // QJsonObject sorts by key, so the order of the widths is lost. That does no harm, as they are
    // looked up by key; the order of columns matters and goes into an array.
    QJsonObject widths;
    for (const auto &[key, width] : m_widths)
        widths.insert(key, width);
    return {{u"columns"_s, QJsonArray::fromStringList(m_columns)}, {u"widths"_s, widths}};
}

// Throws only when the overall shape is wrong. Single entries of another type are skipped, so one
// bad width doesn't cost the whole layout.
HistoryDataPreferences HistoryDataPreferences::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    if (!json.isObject() || !object.value("columns"_L1).isArray()
        || !object.value("widths"_L1).isObject())
        throw HistoryDataPreferencesFormatException(kInvalid);
    QStringList columns;
    for (const QJsonValue &column : object.value("columns"_L1).toArray()) {
        if (column.isString())
            columns << column.toString();
    }
    Widths widths;
    const QJsonObject stored = object.value("widths"_L1).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().isDouble())
            widths.append({it.key(), it.value().toDouble()});
    }
    return HistoryDataPreferences(columns, widths).normalized({});
}

HistoryDataPreferencesStore::HistoryDataPreferencesStore(SupportDirectoryProvider directory)
    : m_directory(std::move(directory))
{ }

QCoro::Task<std::optional<HistoryDataPreferences>>
HistoryDataPreferencesStore::load(QString accountNamespace)
{
    // Comes before the first await, so a bad namespace fails without asking for the directory.
    const QString account = accountDigest(accountNamespace);
    const QString directory = co_await m_directory();
    const PreferencesFile file = fileFor(directory, account);
    // Held until the coroutine ends, so the read takes place within this file's turn. save() waits
    // on the same path.
    const auto turn = co_await SerialFileChain::turn(file.path);
    std::optional<HistoryDataPreferences> loaded = readFile(file);
    co_return loaded;
}

// Both arguments are taken by value because the coroutine can outlast the caller's own objects
// while it is suspended.
QCoro::Task<void> HistoryDataPreferencesStore::save(QString accountNamespace,
                                                    HistoryDataPreferences preferences)
{
    const QString account = accountDigest(accountNamespace);
    const QString directory = co_await m_directory();
    const PreferencesFile file = fileFor(directory, account);
    const auto turn = co_await SerialFileChain::turn(file.path);
    writeFile(file, preferences);
}
