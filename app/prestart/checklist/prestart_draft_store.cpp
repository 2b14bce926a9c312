/*
 * Keeps pre-start drafts on disk, one folder per asset and guide version, holding draft.json and
 * copies of the photos it names. A save copies missing photos first, replaces draft.json next and
 * prunes unused files last, so the JSON on disk does not name a photo that is yet to be copied. A
 * load checks every part and refuses the whole draft if one fails. Background saves run on one
 * thread shared by all stores, and save, load and discard first wait for it through settle().
 * Separately, a table in memory records which owner is editing which draft.
 */
#include "app/prestart/checklist/prestart_draft_store.h"

#include "app/storage/ordered_json.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/simdjson_text.h"

#include <simdjson.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <limits>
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

// `owner` is only compared, never dereferenced. `released` stays null until the holder announces
// through handOver() that it is leaving.
struct DraftClaim
{
    const void *owner = nullptr;
    std::shared_ptr<Latch<void>> released;
};

// Keyed by the version folder's path, so all stores with the same root share the claims. They live
// in memory only and end with the process. The table has no lock, so claims belong on one thread;
// the background save does not touch it.
QHash<QString, DraftClaim> &editors()
{
    static QHash<QString, DraftClaim> claims;
    return claims;
}

// For a draft refused by a check of its content; failed folder and file operations mostly go
// through fileFailure(), which throws a plain std::runtime_error with the path.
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
    // mkpath() leaves the mode to the process's umask, so the owner-only rights are set
    // explicitly, also on a folder that already existed.
    QFile::setPermissions(path, kPrivateFolder);
}

// With the default flags a symbolic link is followed and its target is judged; AT_SYMLINK_NOFOLLOW
// makes a link itself count as not plain. The limit is inclusive.
bool plainFileWithin(int folder, const char *name, qint64 limit, int flags = 0)
{
    struct stat info
    {
    };
    return ::fstatat(folder, name, &info, flags) == 0 && S_ISREG(info.st_mode)
        && info.st_size <= limit;
}

// One draft's folder, held open for a save: every file of it is reached by
// name from the one descriptor, not by a path walked again per photo.
class DraftFolder
{
public:
    explicit DraftFolder(QString path)
        : m_path(std::move(path))
        , m_fd(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Throwing from the constructor means the destructor does not run, so close() never sees
        // the negative descriptor.
        if (m_fd < 0)
            fileFailure(QStringLiteral("Could not open the draft folder"), m_path);
        ::fchmod(m_fd, S_IRWXU);
    }
    DraftFolder(const DraftFolder &) = delete;
    DraftFolder &operator=(const DraftFolder &) = delete;
    ~DraftFolder() { ::close(m_fd); }

    // The plain files by name, from one read of the folder.
    QStringList plainFiles() const
    {
        QStringList names;
        // fdopendir() takes over the descriptor it is given and closedir() closes it, so the
        // listing needs one of its own and m_fd stays open for the later calls.
        const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *dir = listing < 0 ? nullptr : ::fdopendir(listing);
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            // An unreadable listing counts as empty: the save then copies every photo again and
            // prunes nothing.
            return names;
        }
        while (const dirent *entry = ::readdir(dir)) {
            // Some file systems do not report a type in the entry; only those entries cost an
            // extra stat. Links are not followed there, which matches DT_REG in the other case.
            const bool plain = entry->d_type == DT_UNKNOWN
                ? plainFileWithin(m_fd, entry->d_name, std::numeric_limits<qint64>::max(),
                                  AT_SYMLINK_NOFOLLOW)
                : entry->d_type == DT_REG;
            if (plain)
                names.append(QFile::decodeName(entry->d_name));
        }
        ::closedir(dir);
        return names;
    }

    // Written beside the target, flushed to disk, then renamed over it: a
    // crash leaves the old file or the new one, never a part.
    void writeReplacing(const QString &name, const QByteArray &bytes) const
    {
        const QByteArray target = QFile::encodeName(name);
        // The random part keeps two writes of the same target apart. A temporary file left by a
        // crash is not among the kept names, so a later save's prune removes it.
        const QByteArray temporary
            = target + '.' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + ".tmp";
        // The second way is tried after any failure of the first, not just where unnamed files are
        // unsupported. It can use the same name, because the first removes its link when it fails
        // after linking.
        if (!writeUnnamed(temporary, bytes) && !writeNamed(temporary, bytes))
            fileFailure(QStringLiteral("Could not write"), pathOf(temporary));
        if (::renameat(m_fd, temporary.constData(), m_fd, target.constData()) != 0) {
            ::unlinkat(m_fd, temporary.constData(), 0);
            // The target still has its former content here, as a failed rename changes nothing.
            fileFailure(QStringLiteral("Could not write"), pathOf(target));
        }
    }

    bool remove(const QString &name) const
    {
        return ::unlinkat(m_fd, QFile::encodeName(name).constData(), 0) == 0;
    }

private:
    // A file without a name until it is whole costs the folder no entry
    // while it is written and leaves nothing behind on a crash; where the
    // file system cannot make one, false.
    bool writeUnnamed(const QByteArray &name, const QByteArray &bytes) const
    {
        const int fd = ::openat(m_fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        // linkat() needs a path to the unnamed file, and the descriptor's entry in /proc is a
        // symbolic link to it; AT_SYMLINK_FOLLOW makes the link point to the file, not to that
        // entry.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const bool linked = flushed(fd, bytes)
            && ::linkat(AT_FDCWD, self.constData(), m_fd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        const bool closed = ::close(fd) == 0;
        // close() may report a late write error, so a file already linked is taken away again
        // instead of being renamed over the target.
        if (linked && !closed)
            ::unlinkat(m_fd, name.constData(), 0);
        return linked && closed;
    }

    bool writeNamed(const QByteArray &name, const QByteArray &bytes) const
    {
        // O_EXCL refuses a name that already exists, so no other file is ever overwritten or, on
        // the failure path below, unlinked.
        const int fd = ::openat(m_fd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        // The descriptor is closed whether or not the write worked; both must succeed for the file
        // to stay.
        const bool written = flushed(fd, bytes);
        if (::close(fd) == 0 && written)
            return true;
        ::unlinkat(m_fd, name.constData(), 0);
        return false;
    }

    static bool flushed(int fd, const QByteArray &bytes)
    {
        // The mode given at opening is narrowed by the umask; fchmod() sets it exactly. The flush
        // comes before the caller gives the file its final name, so that name does not stand for
        // bytes still waiting to be written.
        return ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    }

    static bool writeAll(int fd, const QByteArray &bytes)
    {
        const char *at = bytes.constData();
        qsizetype left = bytes.size();
        // write() may take fewer bytes than asked: with 10 left and 4 taken, the next round starts
        // 4 further on with 6 left. An interrupted call is repeated, while a count of zero is a
        // failure, as repeating it might never end. Empty input succeeds without a write.
        while (left > 0) {
            const ssize_t count = ::write(fd, at, std::size_t(left));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            at += count;
            left -= count;
        }
        return true;
    }

    QString pathOf(const QByteArray &name) const
    {
        return QDir(m_path).filePath(QFile::decodeName(name));
    }

    QString m_path;
    int m_fd;
};

// A whole copy within the photo limit, or a failure: what the folder
// holds stays within what a load accepts.
void copyPhoto(const QString &source, const DraftFolder &folder, const QString &name)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("Could not read"), source);
    const QByteArray bytes = in.readAll();
    // Checked again on the bytes really read, because the file may have grown since save() looked
    // at its size.
    if (bytes.size() > PrestartDraftStore::kMaxPhotoBytes)
        fail(QStringLiteral("A draft photo could not be saved."));
    folder.writeReplacing(name, bytes);
}

// A dot and one to eight lower-case letters or digits: ".jpg" passes, while ".", ".JPG" and
// ".tar.gz" do not.
bool isCopySuffix(QStringView suffix)
{
    if (suffix.size() < 2 || suffix.size() > 9 || suffix.front() != u'.')
        return false;
    return std::all_of(suffix.begin() + 1, suffix.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

// draftPhotoFileName's answer, without its pattern match for a photo that
// already bears its copy's name (the host's files and resumed copies do).
QString copyName(const PrestartDraftPhoto &photo)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) takes the whole path as the name. With a
    // photo id X, "/a/X.jpg" gives "X.jpg" and is used as it stands, while "/a/photo.jpg" goes to
    // draftPhotoFileName().
    const QStringView name = QStringView(photo.path).mid(photo.path.lastIndexOf(u'/') + 1);
    if (name.startsWith(photo.id) && isCopySuffix(name.mid(photo.id.size())))
        return name.toString();
    return draftPhotoFileName(photo.id, photo.path);
}

const char *booleanText(bool value)
{
    return value ? "true" : "false";
}

// jsonString(text) appended to `out`; text of ASCII needing no escape
// (nearly every text of a draft) is copied without a UTF-8 conversion.
void appendText(QByteArray &out, QStringView text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
    });
    if (!plain) {
        appendJsonString(text, out);
        return;
    }
    const qsizetype at = out.size();
    // Two bytes more than the text for the quotes; each plain character is exactly one byte, so
    // "abc" grows the buffer by 5 and the loop fills it completely.
    out.resize(at + text.size() + 2);
    char *write = out.data() + at;
    *write++ = '"';
    for (const QChar c : text)
        *write++ = char(c.unicode());
    *write = '"';
}

// A QSet has no fixed order, so the ids are sorted to give equal sets equal text: 12 and 3 become
// [3,12].
QByteArray idArray(const QSet<qint64> &ids)
{
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QList<QByteArray> encoded;
    for (const qint64 id : sorted)
        encoded.append(QByteArray::number(id));
    return jsonArrayOf(encoded);
}

// The format writes no zone, so the time is turned to UTC first and the Z added by hand;
// 14:05:09.040 at UTC+10 becomes 04:05:09.040Z. decode() reads it back with milliseconds.
QString savedAtText(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

QString utf8Text(std::string_view view)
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

    // Absence is a failure here, so the optional readers below accept an explicit null but not a
    // missing member.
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
        return utf8Text(view);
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

    // Integers as Qt's reader holds them: 7.0 is 7, 2^63 no integer.
    std::optional<qint64> optionalInteger(const char *key) const
    {
        const dom::element element = member(key);
        if (element.is_null())
            return std::nullopt;
        return integerOf(element);
    }

    // Repeated ids collapse into one; a single item that is no integer refuses the whole list.
    QSet<qint64> integers(const char *key) const
    {
        dom::array array;
        if (member(key).get(array) != simdjson::SUCCESS)
            fail(m_failure);
        QSet<qint64> ids;
        for (const dom::element item : array)
            ids.insert(integerOf(item));
        return ids;
    }

    // The lenient reader: an absent member or one of another type is simply false, so it cannot
    // make a draft unreadable.
    bool isTrue(const char *key) const
    {
        dom::element element;
        bool value = false;
        return m_object.at_key(key).get(element) == simdjson::SUCCESS
            && element.get(value) == simdjson::SUCCESS && value;
    }

private:
    qint64 integerOf(const dom::element &element) const
    {
        const std::optional<qint64> integer = simdjsontext::heldInteger(element);
        if (!integer)
            fail(m_failure);
        return *integer;
    }

    dom::object m_object;
    QString m_failure;
};

// Version 1 holds at most one photo per answer in "photo", with null for none; version 2 holds an
// array in "photos". Both come out as one list, so the rest of decode() need not know the version.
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

// `seen` is shared by all answers of the draft, so an id may occur once in the whole draft, the
// same rule save() keeps.
PrestartDraftPhoto readPhoto(dom::element entry, const QDir &directory, QSet<QString> &seen)
{
    const QString invalid = QStringLiteral("Saved draft photo is invalid.");
    dom::object object;
    if (entry.get(object) != simdjson::SUCCESS)
        fail(invalid);
    const Reader photo(object, invalid);
    const QString id = photo.text("id");
    const QString file = photo.text("file");
    // The name must be the id, a dot and a suffix, without a slash, so the path built below stays
    // in the draft's own folder.
    if (!isValidDraftUuid(id) || seen.contains(id) || file.contains(u'/')
        || !file.startsWith(id + u'.'))
        fail(invalid);
    seen.insert(id);
    const QFileInfo info(directory.filePath(file));
    // One missing or oversized photo refuses the whole draft; it is not resumed with the photo
    // silently left out.
    if (!info.isFile() || info.size() > PrestartDraftStore::kMaxPhotoBytes)
        fail(QStringLiteral("A saved draft photo is missing."));
    // The path leads to the stored copy. When a resumed draft is saved again, copyName() finds the
    // copy's name in it and save() skips the copying.
    return {id, info.absoluteFilePath()};
}

PrestartDraft decode(const QByteArray &bytes, const PrestartDraftScope &scope,
                     const QDir &directory)
{
    // The elements and string views below point into the parser's memory, so it must live until
    // the end of decode(); utf8Text() copies each text that goes into the result.
    dom::parser parser;
    dom::element root;
    if (const auto error = simdjsontext::parseTree(parser, bytes, root); error != simdjson::SUCCESS)
        fail(QString::fromUtf8(simdjson::error_message(error)));
    dom::object object;
    if (root.get(object) != simdjson::SUCCESS)
        fail(kUnverified);
    const Reader draft(object, kUnverified);
    const std::optional<qint64> version = draft.optionalInteger("version");
    dom::array answers;
    // The version is tested before it is dereferenced. The scope is compared as minified text with
    // toJson(), so the order of its members counts as well as their values; a draft stored under
    // another scope is refused even if it lies in this folder.
    if (!version || (*version != 1 && *version != 2) || draft.text("pre_start_status") != u"0"
        || QByteArray::fromStdString(simdjson::minify(draft.member("scope"))) != scope.toJson()
        || draft.member("answers").get(answers) != simdjson::SUCCESS
        || answers.size() > std::size_t(PrestartDraftStore::kMaxAnswers))
        fail(kUnverified);

    PrestartDraft result;
    std::string_view uuid;
    if (draft.member("submission_uuid").get(uuid) != simdjson::SUCCESS
        || !isValidDraftUuid(utf8Text(uuid)))
        fail(QStringLiteral("Saved draft identity is invalid."));
    // Converted from a view that has just passed the UUID check; encode() writes the same id back,
    // so it survives a resume.
    result.submissionUuid = utf8Text(uuid);
    result.savedAt = QDateTime::fromString(draft.text("saved_at"), Qt::ISODateWithMs).toUTC();
    // fromString() does not throw on unreadable text but gives an invalid time, which stays
    // invalid through toUTC().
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
        // An answer's key must be unique in the draft, so no stored answer can stand for the same
        // key twice.
        if (keys.contains(read.key))
            fail(badAnswers);
        keys.insert(read.key);
        read.answer = answer.optionalFlag("answer");
        read.description = answer.text("description");
        const QList<dom::element> photos = photoEntries(answer, answerObject, int(*version));
        // The limit covers the photos of all answers together and is tested before this answer's
        // photos are looked up on disk.
        photoCount += photos.size();
        if (photoCount > PrestartDraftStore::kMaxPhotos)
            fail(QStringLiteral("Saved draft has too many photos."));
        for (const dom::element photo : photos)
            read.photos.append(readPhoto(photo, directory, photoIds));
        // Comparing an empty optional with false gives false, so the flag survives only on an
        // explicit "no"; encode() applies the same rule when writing.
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
void prune(const DraftFolder &folder, const QStringList &listed, const QSet<QString> &kept)
{
    for (const QString &name : listed) {
        if (name != kDraftFile && !kept.contains(name) && !folder.remove(name))
            return;
    }
}

} // namespace

namespace {

// One file thread for every store of the process: a screen that opens a
// draft finds the last save of the screen before it done.
QThreadPool *draftFiles()
{
    // Created on first use and kept for the life of the process. The single thread runs the saves
    // one at a time in the order they were queued, so an older draft cannot overwrite a newer one.
    static QThreadPool *files = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setObjectName(QStringLiteral("prestart-draft-files"));
        return pool;
    }();
    return files;
}

} // namespace

PrestartDraftStore::PrestartDraftStore(QString supportDirectory)
    : m_root(QDir(supportDirectory).filePath(QStringLiteral("prestart_drafts")))
    , m_files(draftFiles())
{ }

// Scope and draft are taken by value, so the coroutine's own copies last across the await whatever
// the caller does with its originals. Needs a store that has its thread; the copy made below does
// not.
QCoro::Task<> PrestartDraftStore::saveInBackground(PrestartDraftScope scope,
                                                   PrestartDraft draft) const
{
    // The job owns what it touches: a copy of the store without its thread.
    PrestartDraftStore files = *this;
    // save() begins with settle(). With the pool still set, the job would wait on its own thread
    // for itself to finish and never return.
    files.m_files = nullptr;
    QCoro::Task<> saving = runInBackground(
        *m_files, [files = std::move(files), scope, draft] { files.save(scope, draft); });
    co_await std::move(saving);
}

// Waits for the saves of every store, since the pool is shared, and blocks the calling thread
// meanwhile. Does nothing in the copy that runs inside a background job.
void PrestartDraftStore::settle() const
{
    if (m_files)
        m_files->waitForDone();
}

// Layout: root, then asset key, then guide version. discard() works at this level, load, save and
// claims one level below.
QString PrestartDraftStore::assetDirectory(const PrestartDraftScope &scope) const
{
    return QDir(m_root).filePath(scope.assetKey());
}

QString PrestartDraftStore::versionDirectory(const PrestartDraftScope &scope) const
{
    return QDir(assetDirectory(scope)).filePath(scope.guideVersion());
}

// Runs before any folder or file is touched, so a draft refused here leaves the stored one as it
// was. The photos are counted across all answers, as in decode().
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

// `fileNames` runs parallel to the answers and their photos: fileNames[i][p] is the copy's name
// for photo p of answer i. Always writes version 2.
QByteArray PrestartDraftStore::encode(const PrestartDraftScope &scope, const PrestartDraft &draft,
                                      const QList<QStringList> &fileNames)
{
    // Members in their fixed order, written into one buffer.
    QByteArray out;
    // Only an estimate to avoid regrowing: ten answers without text and two photos reserve 1024 +
    // 1600 + 256 = 2880 bytes. The buffer still grows if escapes or longer UTF-8 need more.
    qsizetype size = 1024;
    for (const PrestartDraftAnswer &answer : draft.answers)
        size += 160 + answer.key.size() + answer.description.size() + 128 * answer.photos.size();
    out.reserve(size);
    out += R"({"version":2,"scope":)";
    out += scope.toJson();
    out += R"(,"pre_start_status":"0","submission_uuid":)";
    appendText(out, draft.submissionUuid);
    out += R"(,"saved_at":)";
    appendText(out, savedAtText(draft.savedAt));
    out += R"(,"answers":[)";
    for (qsizetype i = 0; i < draft.answers.size(); ++i) {
        const PrestartDraftAnswer &answer = draft.answers[i];
        out += i ? R"(,{"key":)" : R"({"key":)";
        appendText(out, answer.key);
        out += R"(,"answer":)";
        // Three states are kept apart: true, false and null for not answered, which optionalFlag()
        // reads back as an empty optional.
        out += answer.answer ? booleanText(*answer.answer) : "null";
        out += R"(,"still_operates":)";
        out += booleanText(answer.answer == false && answer.stillOperates);
        out += R"(,"description":)";
        appendText(out, answer.description);
        out += R"(,"image_unavailable":)";
        out += booleanText(answer.imageUnavailable);
        out += R"(,"photos":[)";
        for (qsizetype p = 0; p < answer.photos.size(); ++p) {
            out += p ? R"(,{"id":)" : R"({"id":)";
            appendText(out, answer.photos[p].id);
            out += R"(,"file":)";
            appendText(out, fileNames.value(i).value(p));
            out += '}';
        }
        out += "]}";
    }
    out += R"(],"hours":)";
    appendText(out, draft.hours);
    out += R"(,"kilometres":)";
    appendText(out, draft.kilometres);
    out += R"(,"observer_id":)";
    out += draft.observerId ? QByteArray::number(*draft.observerId) : QByteArrayLiteral("null");
    out += R"(,"opened_documents":)";
    out += idArray(draft.openedDocuments);
    out += R"(,"signed_documents":)";
    out += idArray(draft.signedDocuments);
    out += '}';
    return out;
}

void PrestartDraftStore::save(const PrestartDraftScope &scope, const PrestartDraft &draft) const
{
    // A direct save waits for queued ones, so they cannot finish later and replace it with an
    // older draft.
    settle();
    checkLimits(draft);
    const QString asset = assetDirectory(scope);
    const QString path = QDir(asset).filePath(scope.guideVersion());
    // Needed only for the first save of a version. Each level is made separately so that each gets
    // the owner-only rights, not just the last.
    if (!QFileInfo(path).isDir()) {
        makePrivateFolder(m_root);
        makePrivateFolder(asset);
        makePrivateFolder(path);
    }
    const DraftFolder folder(path);
    // One listing serves both the copies already made and the pruning.
    const QStringList listed = folder.plainFiles();
    const QSet<QString> present(listed.cbegin(), listed.cend());

    QSet<QString> seen;
    QSet<QString> kept;
    QList<QStringList> fileNames;
    fileNames.reserve(draft.answers.size());
    for (const PrestartDraftAnswer &answer : draft.answers) {
        QStringList names;
        for (const PrestartDraftPhoto &photo : answer.photos) {
            // The id becomes part of a file name, so it is checked before copyName() uses it. A
            // repeated id could give two photos the same copy.
            if (!isValidDraftUuid(photo.id) || seen.contains(photo.id))
                fail(QStringLiteral("Invalid draft photo identity."));
            seen.insert(photo.id);
            const QString name = copyName(photo);
            // Names of copies already present are kept too, else prune() would delete photos the
            // new draft still uses.
            kept.insert(name);
            names.append(name);
            // A copy already made needs its source no more: the listing
            // found it a plain file, and only a whole copy within the
            // limit ever bears its name.
            if (present.contains(name))
                continue;
            // The path is the photo's own, resolved from the working directory and not from the
            // draft folder. The size is checked before copyPhoto() reads the whole file into
            // memory.
            if (!plainFileWithin(AT_FDCWD, QFile::encodeName(photo.path).constData(),
                                 kMaxPhotoBytes))
                fail(QStringLiteral("A draft photo could not be saved."));
            copyPhoto(photo.path, folder, name);
        }
        fileNames.append(names);
    }
    const QByteArray text = encode(scope, draft, fileNames);
    // The limit matches the one in load(), so what is stored can be read again. A refusal here
    // leaves the former draft.json and its photos in place; new copies already made are pruned by
    // a later save.
    if (text.size() > kMaxFileBytes)
        fail(kTooLarge);
    // Until this rename the former draft is complete, as none of its photos has been removed; from
    // here on the new one is. Pruning earlier could leave a draft naming deleted files after a
    // crash.
    folder.writeReplacing(kDraftFile, text);
    prune(folder, listed, kept);
}

std::optional<PrestartDraft> PrestartDraftStore::load(const PrestartDraftScope &scope) const
{
    settle();
    const QDir directory(versionDirectory(scope));
    QFile file(directory.filePath(kDraftFile));
    // No draft.json means no draft, which is not an error; photo copies left alone by an
    // unfinished first save do not count as one.
    if (!file.exists())
        return std::nullopt;
    // Checked before reading, so an oversized file is not taken into memory.
    if (file.size() > kMaxFileBytes)
        fail(QStringLiteral("Saved pre-start draft is too large."));
    if (!file.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("Could not read"), file.fileName());
    return decode(file.readAll(), scope, directory);
}

// Claiming again with the same owner succeeds and changes nothing; another owner gets false until
// release(). The claim is advisory: save(), load() and discard() do not look at it.
bool PrestartDraftStore::claim(const PrestartDraftScope &scope, const void *owner) const
{
    const QString key = versionDirectory(scope);
    const auto held = editors().constFind(key);
    if (held != editors().cend())
        return held->owner == owner;
    editors().insert(key, {owner, nullptr});
    return true;
}

void PrestartDraftStore::release(const PrestartDraftScope &scope, const void *owner) const
{
    const QString key = versionDirectory(scope);
    // Without an entry value() gives a null owner, so a release by someone who holds no claim
    // changes nothing. Removing the entry drops its latch without resolving it; that is left to
    // whoever handed it over.
    if (editors().value(key).owner == owner)
        editors().remove(key);
}

// The claim stays in force; only a sign that it will end is added, for a waiting editor to find
// through handingOver(). A caller who is not the holder is ignored.
void PrestartDraftStore::handOver(const PrestartDraftScope &scope, const void *owner,
                                  std::shared_ptr<Latch<void>> released) const
{
    const auto held = editors().find(versionDirectory(scope));
    if (held != editors().end() && held->owner == owner)
        held->released = std::move(released);
}

// Null both when nobody holds the claim and when the holder has not announced its leaving, so
// claim() is what tells the two apart.
std::shared_ptr<Latch<void>> PrestartDraftStore::handingOver(const PrestartDraftScope &scope) const
{
    return editors().value(versionDirectory(scope)).released;
}

// Removes the asset's whole folder, with the drafts of every guide version and their photos, not
// just this scope's. Waiting first keeps a queued save from recreating the folder afterwards. An
// absent folder is a success, and claims are left as they are.
void PrestartDraftStore::discard(const PrestartDraftScope &scope) const
{
    settle();
    QDir directory(assetDirectory(scope));
    if (directory.exists() && !directory.removeRecursively())
        fileFailure(QStringLiteral("Could not remove"), directory.path());
}
