#include "app/prestart/checklist/prestart_draft_store.h"

#include "app/storage/ordered_json.h"

#include <simdjson.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dom = simdjson::dom;

namespace {

const QString kDraftFile = QStringLiteral("draft.json");
const QString kTooLarge = QStringLiteral("Pre-start draft is too large.");
const QString kUnverified = QStringLiteral("Saved pre-start draft could not be verified.");

constexpr QFile::Permissions kPrivateFolder
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

QHash<QString, const void *> &editors()
{
    static QHash<QString, const void *> claims;
    return claims;
}

[[noreturn]] void fail(const QString &message)
{
    throw PrestartDraftError(message);
}

[[noreturn]] void fileFailure(const QString &what, const QString &path)
{
    throw std::runtime_error((what + QStringLiteral(": ") + path).toStdString());
}

void makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        fileFailure(QStringLiteral("Could not create the draft folder"), path);
    QFile::setPermissions(path, kPrivateFolder);
}

// The plain files of `folder` by name, from one read of the folder: an
// autosave of a large draft lists its photos on every edit.
QStringList plainFilesIn(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        bool plain = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info
            {
            };
            plain = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(info.st_mode);
        }
        if (plain)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool plainFileWithin(const QString &path, qint64 limit)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size <= limit;
}

QString temporaryName(const QString &target)
{
    return target + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".tmp");
}

// Written beside the target, flushed to disk, then renamed over it.
void writeReplacing(const QString &target, const QByteArray &bytes)
{
    const QString temporary = temporaryName(target);
    QFile file(temporary);
    const auto cleanUp = [&] {
        file.close();
        QFile::remove(temporary);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cleanUp();
        fileFailure(QStringLiteral("Could not write"), temporary);
    }
    file.setPermissions(kPrivateFile);
    const bool written
        = file.write(bytes) == bytes.size() && file.flush() && ::fdatasync(file.handle()) == 0;
    file.close();
    if (!written
        || std::rename(QFile::encodeName(temporary).constData(),
                       QFile::encodeName(target).constData())
            != 0) {
        cleanUp();
        fileFailure(QStringLiteral("Could not write"), target);
    }
}

void copyPhoto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("Could not read"), source);
    writeReplacing(target, in.readAll());
}

QByteArray boolean(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray idArray(const QSet<qint64> &ids)
{
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QList<QByteArray> encoded;
    for (const qint64 id : sorted)
        encoded.append(QByteArray::number(id));
    return jsonArrayOf(encoded);
}

QString savedAtText(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

QString textOf(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// The members of a draft as simdjson reads them, each refusing with the
// given text when absent or of another type.
class Reader
{
public:
    Reader(dom::object object, QString failure)
        : m_object(object)
        , m_failure(std::move(failure))
    { }

    dom::element member(const char *key) const
    {
        dom::element element;
        if (m_object.at_key(key).get(element) != simdjson::SUCCESS)
            fail(m_failure);
        return element;
    }

    QString text(const char *key) const
    {
        std::string_view view;
        if (member(key).get(view) != simdjson::SUCCESS)
            fail(m_failure);
        return textOf(view);
    }

    bool flag(const char *key) const
    {
        bool value = false;
        if (member(key).get(value) != simdjson::SUCCESS)
            fail(m_failure);
        return value;
    }

    std::optional<bool> optionalFlag(const char *key) const
    {
        const dom::element element = member(key);
        if (element.is_null())
            return std::nullopt;
        bool value = false;
        if (element.get(value) != simdjson::SUCCESS)
            fail(m_failure);
        return value;
    }

    std::optional<qint64> optionalInteger(const char *key) const
    {
        const dom::element element = member(key);
        if (element.is_null())
            return std::nullopt;
        int64_t value = 0;
        if (element.get(value) != simdjson::SUCCESS)
            fail(m_failure);
        return qint64(value);
    }

    QSet<qint64> integers(const char *key) const
    {
        dom::array array;
        if (member(key).get(array) != simdjson::SUCCESS)
            fail(m_failure);
        QSet<qint64> ids;
        for (const dom::element item : array) {
            int64_t value = 0;
            if (item.get(value) != simdjson::SUCCESS)
                fail(m_failure);
            ids.insert(qint64(value));
        }
        return ids;
    }

    bool isTrue(const char *key) const
    {
        dom::element element;
        bool value = false;
        return m_object.at_key(key).get(element) == simdjson::SUCCESS
            && element.get(value) == simdjson::SUCCESS && value;
    }

private:
    dom::object m_object;
    QString m_failure;
};

QList<dom::element> photoEntries(const Reader &answer, dom::object object, int version)
{
    QList<dom::element> entries;
    if (version == 1) {
        dom::element photo;
        if (object.at_key("photo").get(photo) != simdjson::SUCCESS)
            fail(QStringLiteral("Saved draft photos are invalid."));
        if (!photo.is_null())
            entries.append(photo);
        return entries;
    }
    dom::array photos;
    if (answer.member("photos").get(photos) != simdjson::SUCCESS)
        fail(QStringLiteral("Saved draft photos are invalid."));
    for (const dom::element photo : photos)
        entries.append(photo);
    return entries;
}

PrestartDraftPhoto readPhoto(dom::element entry, const QDir &directory, QSet<QString> &seen)
{
    const QString invalid = QStringLiteral("Saved draft photo is invalid.");
    dom::object object;
    if (entry.get(object) != simdjson::SUCCESS)
        fail(invalid);
    const Reader photo(object, invalid);
    const QString id = photo.text("id");
    const QString file = photo.text("file");
    if (!isValidDraftUuid(id) || seen.contains(id) || file.contains(u'/')
        || !file.startsWith(id + u'.'))
        fail(invalid);
    seen.insert(id);
    const QFileInfo info(directory.filePath(file));
    if (!info.isFile() || info.size() > PrestartDraftStore::kMaxPhotoBytes)
        fail(QStringLiteral("A saved draft photo is missing."));
    return {id, info.absoluteFilePath()};
}

PrestartDraft decode(const QByteArray &bytes, const PrestartDraftScope &scope,
                     const QDir &directory)
{
    dom::parser parser;
    dom::element root;
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    if (const auto error = parser.parse(padded).get(root); error != simdjson::SUCCESS)
        fail(QString::fromUtf8(simdjson::error_message(error)));
    dom::object object;
    if (root.get(object) != simdjson::SUCCESS)
        fail(kUnverified);
    const Reader draft(object, kUnverified);
    const std::optional<qint64> version = draft.optionalInteger("version");
    dom::array answers;
    if (!version || (*version != 1 && *version != 2) || draft.text("pre_start_status") != u"0"
        || QByteArray::fromStdString(simdjson::minify(draft.member("scope"))) != scope.toJson()
        || draft.member("answers").get(answers) != simdjson::SUCCESS
        || answers.size() > std::size_t(PrestartDraftStore::kMaxAnswers))
        fail(kUnverified);

    PrestartDraft result;
    std::string_view uuid;
    if (draft.member("submission_uuid").get(uuid) != simdjson::SUCCESS
        || !isValidDraftUuid(textOf(uuid)))
        fail(QStringLiteral("Saved draft identity is invalid."));
    result.submissionUuid = textOf(uuid);
    result.savedAt = QDateTime::fromString(draft.text("saved_at"), Qt::ISODateWithMs).toUTC();
    if (!result.savedAt.isValid())
        fail(kUnverified);

    const QString badAnswers = QStringLiteral("Saved draft answers are invalid.");
    QSet<QString> keys;
    QSet<QString> photoIds;
    qsizetype photoCount = 0;
    for (const dom::element entry : answers) {
        dom::object answerObject;
        if (entry.get(answerObject) != simdjson::SUCCESS)
            fail(badAnswers);
        const Reader answer(answerObject, badAnswers);
        PrestartDraftAnswer read;
        read.key = answer.text("key");
        if (keys.contains(read.key))
            fail(badAnswers);
        keys.insert(read.key);
        read.answer = answer.optionalFlag("answer");
        read.description = answer.text("description");
        const QList<dom::element> photos = photoEntries(answer, answerObject, int(*version));
        photoCount += photos.size();
        if (photoCount > PrestartDraftStore::kMaxPhotos)
            fail(QStringLiteral("Saved draft has too many photos."));
        for (const dom::element photo : photos)
            read.photos.append(readPhoto(photo, directory, photoIds));
        read.stillOperates = read.answer == false && answer.isTrue("still_operates");
        read.imageUnavailable = answer.isTrue("image_unavailable");
        result.answers.append(read);
    }
    result.hours = draft.text("hours");
    result.kilometres = draft.text("kilometres");
    result.observerId = draft.optionalInteger("observer_id");
    result.openedDocuments = draft.integers("opened_documents");
    result.signedDocuments = draft.integers("signed_documents");
    return result;
}

// `listed`: the folder's files before this save; what it added is kept.
void prune(const QDir &directory, const QStringList &listed, const QSet<QString> &kept)
{
    for (const QString &name : listed) {
        if (name != kDraftFile && !kept.contains(name) && !QFile::remove(directory.filePath(name)))
            return;
    }
}

} // namespace

PrestartDraftStore::PrestartDraftStore(QString supportDirectory)
    : m_root(QDir(supportDirectory).filePath(QStringLiteral("prestart_drafts")))
{ }

QString PrestartDraftStore::assetDirectory(const PrestartDraftScope &scope) const
{
    return QDir(m_root).filePath(scope.assetKey());
}

QString PrestartDraftStore::versionDirectory(const PrestartDraftScope &scope) const
{
    return QDir(assetDirectory(scope)).filePath(scope.guideVersion());
}

void PrestartDraftStore::checkLimits(const PrestartDraft &draft)
{
    qsizetype photos = 0;
    for (const PrestartDraftAnswer &answer : draft.answers) {
        photos += answer.photos.size();
        if (answer.key.size() > kMaxKey || answer.description.size() > kMaxDescription)
            fail(kTooLarge);
    }
    if (!isValidDraftUuid(draft.submissionUuid) || draft.answers.size() > kMaxAnswers
        || draft.hours.size() > kMaxMeterText || draft.kilometres.size() > kMaxMeterText
        || photos > kMaxPhotos)
        fail(kTooLarge);
}

QByteArray PrestartDraftStore::encode(const PrestartDraftScope &scope, const PrestartDraft &draft,
                                      const QList<QStringList> &fileNames)
{
    QList<QByteArray> answers;
    answers.reserve(draft.answers.size());
    for (qsizetype i = 0; i < draft.answers.size(); ++i) {
        const PrestartDraftAnswer &answer = draft.answers[i];
        QList<QByteArray> photos;
        for (qsizetype p = 0; p < answer.photos.size(); ++p)
            photos.append(orderedJsonObject({
                {QStringLiteral("id"), jsonString(answer.photos[p].id)},
                {QStringLiteral("file"), jsonString(fileNames.value(i).value(p))},
            }));
        const QByteArray value
            = answer.answer ? boolean(*answer.answer) : QByteArrayLiteral("null");
        answers.append(orderedJsonObject({
            {QStringLiteral("key"), jsonString(answer.key)},
            {QStringLiteral("answer"), value},
            {QStringLiteral("still_operates"),
             boolean(answer.answer == false && answer.stillOperates)},
            {QStringLiteral("description"), jsonString(answer.description)},
            {QStringLiteral("image_unavailable"), boolean(answer.imageUnavailable)},
            {QStringLiteral("photos"), jsonArrayOf(photos)},
        }));
    }
    return orderedJsonObject({
        {QStringLiteral("version"), QByteArrayLiteral("2")},
        {QStringLiteral("scope"), scope.toJson()},
        {QStringLiteral("pre_start_status"), jsonString(u"0")},
        {QStringLiteral("submission_uuid"), jsonString(draft.submissionUuid)},
        {QStringLiteral("saved_at"), jsonString(savedAtText(draft.savedAt))},
        {QStringLiteral("answers"), jsonArrayOf(answers)},
        {QStringLiteral("hours"), jsonString(draft.hours)},
        {QStringLiteral("kilometres"), jsonString(draft.kilometres)},
        {QStringLiteral("observer_id"),
         draft.observerId ? QByteArray::number(*draft.observerId) : QByteArrayLiteral("null")},
        {QStringLiteral("opened_documents"), idArray(draft.openedDocuments)},
        {QStringLiteral("signed_documents"), idArray(draft.signedDocuments)},
    });
}

void PrestartDraftStore::save(const PrestartDraftScope &scope, const PrestartDraft &draft) const
{
    checkLimits(draft);
    makePrivateFolder(m_root);
    makePrivateFolder(assetDirectory(scope));
    const QString folder = versionDirectory(scope);
    makePrivateFolder(folder);
    const QDir directory(folder);
    // One listing serves both the copies already made and the pruning.
    const QStringList listed = plainFilesIn(folder);
    const QSet<QString> present(listed.cbegin(), listed.cend());

    QSet<QString> seen;
    QSet<QString> kept;
    QList<QStringList> fileNames;
    for (const PrestartDraftAnswer &answer : draft.answers) {
        QStringList names;
        for (const PrestartDraftPhoto &photo : answer.photos) {
            if (!isValidDraftUuid(photo.id) || seen.contains(photo.id))
                fail(QStringLiteral("Invalid draft photo identity."));
            seen.insert(photo.id);
            if (!plainFileWithin(photo.path, kMaxPhotoBytes))
                fail(QStringLiteral("A draft photo could not be saved."));
            const QString name = draftPhotoFileName(photo.id, photo.path);
            kept.insert(name);
            names.append(name);
            if (!present.contains(name))
                copyPhoto(photo.path, directory.filePath(name));
        }
        fileNames.append(names);
    }
    const QByteArray text = encode(scope, draft, fileNames);
    if (text.size() > kMaxFileBytes)
        fail(kTooLarge);
    writeReplacing(directory.filePath(kDraftFile), text);
    prune(directory, listed, kept);
}

std::optional<PrestartDraft> PrestartDraftStore::load(const PrestartDraftScope &scope) const
{
    const QDir directory(versionDirectory(scope));
    QFile file(directory.filePath(kDraftFile));
    if (!file.exists())
        return std::nullopt;
    if (file.size() > kMaxFileBytes)
        fail(QStringLiteral("Saved pre-start draft is too large."));
    if (!file.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("Could not read"), file.fileName());
    return decode(file.readAll(), scope, directory);
}

bool PrestartDraftStore::claim(const PrestartDraftScope &scope, const void *owner) const
{
    const QString key = versionDirectory(scope);
    const void *holder = editors().value(key);
    if (holder && holder != owner)
        return false;
    editors().insert(key, owner);
    return true;
}

void PrestartDraftStore::release(const PrestartDraftScope &scope, const void *owner) const
{
    const QString key = versionDirectory(scope);
    if (editors().value(key) == owner)
        editors().remove(key);
}

void PrestartDraftStore::discard(const PrestartDraftScope &scope) const
{
    QDir directory(assetDirectory(scope));
    if (directory.exists() && !directory.removeRecursively())
        fileFailure(QStringLiteral("Could not remove"), directory.path());
}
