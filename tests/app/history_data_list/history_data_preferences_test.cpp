/*
 * Checks how stored column layouts are read and repaired, and how the store writes and loads them
 * per account. The first test works on JSON and preferences alone; the others run a store on a
 * temporary directory and await its tasks. Unusable files load as nothing, while unacceptable
 * accounts and layouts that are too large raise an exception and leave the disk as it was.
 */
#include "app/history/data_list/history_data_preferences.h"
#include "tests/support/async.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kAccount = u"https://demo.corvessen.test|15"_s;

// The path is copied into the provider, so the provider does not depend on the caller's string.
SupportDirectoryProvider directory(const QString &path)
{
    return [path]() -> QCoro::Task<QString> { co_return path; };
}

// Builds the path on its own, from the SHA-256 of the account in hex, so a change in how the store
// names its files shows up here.
QString fileOf(const QTemporaryDir &dir, const QString &accountNamespace)
{
    return dir.filePath(
        u"history_data_preferences/"_s
        + QString::fromLatin1(
            QCryptographicHash::hash(accountNamespace.toUtf8(), QCryptographicHash::Sha256).toHex())
        + u".json"_s);
}

// Creates the directory first because opening a file does not. The ASSERT leaves only this helper,
// so the calling test goes on after a failure.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(HistoryDataPreferences, StoredValuesAreBoundedAndRepaired)
{
    const HistoryDataPreferences read = HistoryDataPreferences::fromJson(
        QJsonObject {{u"columns"_s, QJsonArray {u"time"_s, u"speed"_s, u"time"_s, 3}},
                     {u"widths"_s,
                      QJsonObject {{u"a"_s, 0},
                                   {u"b"_s, -5},
                                   {u"c"_s, u"wide"_s},
                                   {u"speed"_s, 5000},
                                   {u"time"_s, 10},
                                   {u"unknown"_s, 10}}}});
    // The repeated "time" and the number 3 are dropped one by one; the remaining names keep their
    // order.
    EXPECT_EQ(read.columns(), (QStringList {u"time"_s, u"speed"_s}));
    // Widths are brought into a range that depends on the column: 5000 falls to 1600, while 10
    // rises to 150 for time and to 48 for a column nobody knows.
    EXPECT_EQ(read.width(u"speed"_s), 1600);
    EXPECT_EQ(read.width(u"time"_s), 150);
    EXPECT_EQ(read.width(u"unknown"_s), 48);
    // Zero, negative and non-numeric widths are dropped, not raised to the minimum.
    EXPECT_FALSE(read.width(u"a"_s) || read.width(u"b"_s) || read.width(u"c"_s));

    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << u"raw:%1"_s.arg(i);
    EXPECT_EQ(HistoryDataPreferences(many).normalized({}).columns().size(), 2048);
    // Empty names and names with control characters are removed. Nothing is left here, so the
    // default columns take over.
    EXPECT_EQ(HistoryDataPreferences({QString(), u"a\tb"_s, u"c\nd"_s}).normalized({}).columns(),
              HistoryDataPreferences::defaultColumns());
    // A "columns" member that is no array is an error, unlike a bad entry inside the array, which
    // is skipped.
    EXPECT_THROW(HistoryDataPreferences::fromJson(QJsonObject {{u"columns"_s, 1}}),
                 HistoryDataPreferencesFormatException);
}

TEST(HistoryDataPreferencesStore, SavesInOrderAndLoadsOnlyItsOwnFile)
{
    QTemporaryDir dir;
    HistoryDataPreferencesStore store(directory(dir.path()));
    EXPECT_FALSE(awaitTask(store.load(kAccount)));
    // Two saves back to back: the second wins.
    auto first = store.save(kAccount, HistoryDataPreferences({u"id"_s}));
    awaitTask(store.save(kAccount, HistoryDataPreferences({u"speed"_s}, {{u"speed"_s, 120}})));
    awaitTask(std::move(first));
    const std::optional<HistoryDataPreferences> loaded = awaitTask(store.load(kAccount));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->columns(), QStringList {u"speed"_s});
    EXPECT_EQ(loaded->width(u"speed"_s), 120);
    const QString path = fileOf(dir, kAccount);
    // The mask covers the group and other bits of QFileDevice::Permission: only the owner may have
    // access.
    EXPECT_EQ(QFile(path).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({u"*.tmp"_s}).isEmpty());

    // Another account's file, another version, an oversized or broken file:
    // nothing.
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(stored.readAll()).object();
    // Changes one member of a file the store wrote itself, so a refusal can only come from that
    // member.
    const auto withMember = [&](const QString &key, const QJsonValue &value) {
        QJsonObject changed = root;
        changed.insert(key, value);
        return QJsonDocument(changed).toJson(QJsonDocument::Compact);
    };
    // The account is compared although the file name already depends on it. The last entry is one
    // byte over 1 MiB.
    const QByteArray bad[] = {withMember(u"version"_s, 2), withMember(u"account"_s, u"ab"_s),
                              QByteArray("{\"version\":1"), QByteArray(1'048'577, ' ')};
    for (const QByteArray &bytes : bad) {
        write(path, bytes);
        EXPECT_FALSE(awaitTask(store.load(kAccount))) << bytes.left(30).toStdString();
    }
}

TEST(HistoryDataPreferencesStore, RefusesUnverifiedAccountsAndOversizedLayouts)
{
    QTemporaryDir dir;
    HistoryDataPreferencesStore store(directory(dir.path()));
    for (const QString &space : {u"   "_s, QString(4097, u'a'), u"a\u0001"_s}) {
        EXPECT_THROW(awaitTask(store.load(space)), HistoryDataPreferencesStorageException);
        EXPECT_THROW(awaitTask(store.save(space, HistoryDataPreferences())),
                     HistoryDataPreferencesStorageException);
    }
    // The account is checked before anything is created, so not even the directory exists.
    EXPECT_FALSE(QDir(dir.filePath(u"history_data_preferences"_s)).exists());

    awaitTask(store.save(kAccount, HistoryDataPreferences({u"id"_s})));
    QStringList huge;
    // 2048 names are as many as normalizing keeps, so the size is what counts: each has over 600
    // characters, more than 1.2 million in all. The number at the end makes every name different.
    for (int i = 0; i < 2048; ++i)
        huge << u"raw:"_s + QString(600, QChar(u'a' + i % 26)) + QString::number(i);
    try {
        awaitTask(store.save(kAccount, HistoryDataPreferences(huge)));
        ADD_FAILURE() << "an oversized layout was saved";
    } catch (const HistoryDataPreferencesStorageException &error) {
        EXPECT_EQ(error.message(), u"Too many data column preferences to save."_s);
    }
    // The old file stays.
    EXPECT_EQ(awaitTask(store.load(kAccount))->columns(), QStringList {u"id"_s});
}
