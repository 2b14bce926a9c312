/*
 * Reads and writes one account's JSON file. The path comes from the scope's hash, and a read gives
 * the object back only after its size, its JSON and its account members have passed. Writing takes
 * two calls: encode() puts the account members in front, and write() stores the text. A caller
 * that finds the file unreadable can set it aside and start fresh, and can compare versions to
 * notice that the file has changed.
 */
#include "app/storage/account_json_file.h"

#include "app/storage/account_store_exception.h"
#include "toolkit/foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstdio>

#include <sys/stat.h>

AccountJsonFile::AccountJsonFile(Settings settings, QString supportDirectory)
    : m_settings(std::move(settings))
    , m_supportDirectory(std::move(supportDirectory))
{ }

QString AccountJsonFile::path(const AccountScope &scope) const
{
    const QString name = scope.fileStem() + m_settings.suffix + QStringLiteral(".json");
    if (m_settings.folder.isEmpty())
        return QDir(m_supportDirectory).filePath(name);
    return QDir(m_supportDirectory).filePath(m_settings.folder + QLatin1Char('/') + name);
}

std::optional<QJsonObject> AccountJsonFile::read(const AccountScope &scope) const
{
    QFile file(path(scope));
    if (!file.exists())
        return std::nullopt;
    // Asking for the size first keeps an oversized file out of memory.
    if (file.size() > m_settings.sizeCap)
        throw AccountFileUnreadableException(m_settings.unreadable);
    if (!file.open(QIODevice::ReadOnly))
        throw AccountStoreException(m_settings.readFailed);
    // One byte more than the cap shows a file that grew since it was sized.
    const QByteArray bytes = file.read(m_settings.sizeCap + 1);
    // A failed read returns a short or empty array, so without this check a disk error would look
    // like undecodable JSON.
    if (file.error() != QFileDevice::NoError)
        throw AccountStoreException(m_settings.readFailed);
    if (bytes.size() > m_settings.sizeCap)
        throw AccountFileUnreadableException(m_settings.unreadable);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AccountFileUnreadableException(m_settings.unreadable);
    const QJsonObject object = document.object();
    const QJsonValue userId = object.value(u"website_user_id");
    // The id must be written as an integer; its text would not match.
    const bool accountMatches = object.value(u"version") == QJsonValue(1)
        && object.value(u"origin") == QJsonValue(scope.originText()) && userId.isDouble()
        && userId.toDouble() == double(scope.websiteUserId());
    if (!accountMatches)
        throw AccountFileUnreadableException(m_settings.unreadable);
    return object;
}

// The values in `members` must already be JSON text. Keys are not checked for duplicates, so the
// three account keys must not be among them.
QByteArray AccountJsonFile::encode(const AccountScope &scope, const OrderedJsonMembers &members)
{
    OrderedJsonMembers all {
        {QStringLiteral("version"), QByteArrayLiteral("1")},
        {QStringLiteral("origin"), compactJson(scope.originText())},
        {QStringLiteral("website_user_id"), QByteArray::number(scope.websiteUserId())},
    };
    all.append(members);
    return orderedJsonObject(all);
}

void AccountJsonFile::write(const AccountScope &scope, const QByteArray &text,
                            const std::function<bool()> &beforeReplace) const
{
    // This is the same cap as in read(), so a text that passes here is not refused for its size
    // later.
    if (text.size() > m_settings.sizeCap)
        throw AccountStoreException(m_settings.tooLarge);
    if (!writePrivateFile(path(scope), text, beforeReplace))
        throw AccountStoreException(m_settings.saveFailed);
}

bool AccountJsonFile::setAside(const AccountScope &scope) const
{
    // With no file to move, the rename fails and the result is false.
    const QString file = path(scope);
    // rename(2) replaces an older copy in one step.
    return std::rename(QFile::encodeName(file).constData(),
                       QFile::encodeName(file + QStringLiteral(".corrupt")).constData())
        == 0;
}

std::optional<AccountJsonFile::Version> AccountJsonFile::version(const AccountScope &scope) const
{
    struct stat status
    {
    };
    // Any failure of stat gives nullopt, for example a folder that may not be searched, not just a
    // missing file.
    if (::stat(QFile::encodeName(path(scope)).constData(), &status) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return Version {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                    qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}
