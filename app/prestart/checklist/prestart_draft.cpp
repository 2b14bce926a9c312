/*
 * Works out what identifies a pre-start draft and how its photo files are named.
 * prestartDraftGuideVersion() writes what a checklist asks as JSON and hashes it; the digest goes
 * into a PrestartDraftScope, whose constructor checks it along with the origin and ids. assetKey()
 * hashes the scope's other fields, so it stays the same when only the guide changes. Both digests
 * depend on the exact bytes written, so a new member name or value format here gives new digests
 * for unchanged data.
 */
#include "app/prestart/checklist/prestart_draft.h"

#include "app/storage/ordered_json.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

QByteArray boolean(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray integer(qint64 value)
{
    return QByteArray::number(value);
}

// A missing text becomes null and an empty one an empty JSON string, so the two give different
// digests.
QByteArray optionalText(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : QByteArrayLiteral("null");
}

QByteArray guideJson(const CachedGuide &guide)
{
    return orderedJsonObject({
        {QStringLiteral("id"), integer(guide.id)},
        {QStringLiteral("name"), optionalText(guide.name)},
        {QStringLiteral("signatureRequired"), boolean(guide.signatureRequired)},
        {QStringLiteral("nominateObserver"), boolean(guide.nominateObserver)},
        {QStringLiteral("randomiseQuestions"), boolean(guide.randomiseQuestions)},
        {QStringLiteral("allowHoursUpdate"), boolean(guide.allowHoursUpdate)},
        {QStringLiteral("requireHoursUpdate"), boolean(guide.requireHoursUpdate)},
        {QStringLiteral("requireKilometersUpdate"), boolean(guide.requireKilometersUpdate)},
        {QStringLiteral("meterTypeToUpdateKms"), jsonString(guide.meterTypeToUpdateKms)},
        {QStringLiteral("isOnHireChecklist"), boolean(guide.isOnHireChecklist)},
    });
}

QByteArray questionJson(const CachedQuestion &question)
{
    // Milliseconds since the epoch do not depend on the time zone the date is held in.
    const QByteArray updatedAt = question.updatedAt
        ? integer(question.updatedAt->toMSecsSinceEpoch())
        : QByteArrayLiteral("null");
    return orderedJsonObject({
        {QStringLiteral("id"), integer(question.id)},
        {QStringLiteral("guideId"), integer(question.guideId)},
        {QStringLiteral("order"), integer(question.order)},
        {QStringLiteral("title"), jsonString(question.title)},
        {QStringLiteral("context"), optionalText(question.context)},
        {QStringLiteral("imageUrl"), optionalText(question.imageUrl)},
        {QStringLiteral("requiredToBeYes"), boolean(question.requiredToBeYes)},
        {QStringLiteral("noStillOperates"), boolean(question.noStillOperates)},
        {QStringLiteral("imageRequiredForYesResponse"),
         boolean(question.imageRequiredForYesResponse)},
        {QStringLiteral("generateWorkOrderOnFailure"),
         boolean(question.generateWorkOrderOnFailure)},
        {QStringLiteral("updatedAt"), updatedAt},
    });
}

QByteArray documentJson(const CachedDocument &document)
{
    return orderedJsonObject({
        {QStringLiteral("id"), integer(document.id)},
        {QStringLiteral("guideId"), integer(document.guideId)},
        {QStringLiteral("title"), optionalText(document.title)},
        {QStringLiteral("context"), optionalText(document.context)},
        {QStringLiteral("url"), jsonString(document.url)},
        {QStringLiteral("requiredToBeYes"), boolean(document.requiredToBeYes)},
    });
}

// Sorts its own copy, so the bundle keeps its order and the digest does not depend on the order of
// rows with different ids. Rows with equal ids stay as they came, so their order still counts.
template<typename Row> QList<Row> sortedById(QList<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.id < b.id; });
    return rows;
}

// Builds the origin again from scheme, host and port alone and compares the texts. A path, a
// query, a trailing slash or capitals in the host do not come back the same, so such an origin
// fails. A port that is not given reads as -1, which setPort() takes as none.
bool originIsExact(const QString &origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")
        || !url.userInfo().isEmpty() || url.host().isEmpty())
        return false;
    QUrl written;
    written.setScheme(url.scheme());
    written.setHost(url.host());
    written.setPort(url.port());
    return written.toString(QUrl::FullyEncoded) == origin;
}

bool isGuideVersion(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

PrestartDraftScope::PrestartDraftScope(QString origin, qint64 accountId, qint64 operatorId,
                                       qint64 assetId, bool kiosk, QString guideVersion)
    : m_origin(std::move(origin))
    , m_accountId(accountId)
    , m_operatorId(operatorId)
    , m_assetId(assetId)
    , m_kiosk(kiosk)
    , m_guideVersion(std::move(guideVersion))
{
    // The members are checked because the parameters have been moved from by now. Ids start at 1,
    // so 0 or a negative one throws.
    if (!originIsExact(m_origin) || m_accountId <= 0 || m_operatorId <= 0 || m_assetId <= 0
        || !isGuideVersion(m_guideVersion))
        throw PrestartDraftError(QStringLiteral("Invalid pre-start draft scope."));
}

QByteArray PrestartDraftScope::toJson() const
{
    return orderedJsonObject({
        {QStringLiteral("origin"), jsonString(m_origin)},
        {QStringLiteral("account_id"), integer(m_accountId)},
        {QStringLiteral("operator_id"), integer(m_operatorId)},
        {QStringLiteral("asset_id"), integer(m_assetId)},
        {QStringLiteral("kiosk"), boolean(m_kiosk)},
        {QStringLiteral("guide_version"), jsonString(m_guideVersion)},
    });
}

// The array carries no names, so the order of its entries is part of the key. Its commas keep
// neighbours apart: account 1 with operator 23 and account 12 with operator 3 give different
// texts.
QString PrestartDraftScope::assetKey() const
{
    const QByteArray key
        = jsonArrayOf({jsonString(m_origin), integer(m_accountId), integer(m_operatorId),
                       boolean(m_kiosk), integer(m_assetId)});
    return sha256Hex(key);
}

bool isValidDraftUuid(const QString &text)
{
    // Neither text passes the pattern below, which wants 8, 9, a or b at the start of the fourth
    // group. This comparison is case-sensitive, so the all-f text counts only in lower case.
    if (text == u"00000000-0000-0000-0000-000000000000"
        || text == u"ffffffff-ffff-ffff-ffff-ffffffffffff")
        return true;
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    // The $ also matches before a final line break, so the size check is what refuses a UUID
    // followed by one.
    return text.size() == 36 && uuid.match(text).hasMatch();
}

QString prestartDraftGuideVersion(const GuideBundle *bundle, bool repeatUse)
{
    QList<QByteArray> questions;
    QList<QByteArray> documents;
    if (bundle) {
        for (const CachedQuestion &question : sortedById(bundle->questions))
            questions.append(questionJson(question));
        for (const CachedDocument &document : sortedById(bundle->documents))
            documents.append(documentJson(document));
    }
    // A guide without questions counts as using the defaults, just like no guide, yet their
    // digests differ: one holds the guide object, the other null. A new number here changes the
    // version of these checklists only, since the others write null.
    const bool defaults = !bundle || bundle->questions.isEmpty();
    const QByteArray text = orderedJsonObject({
        {QStringLiteral("guide"), bundle ? guideJson(bundle->guide) : QByteArrayLiteral("null")},
        {QStringLiteral("questions"), jsonArrayOf(questions)},
        {QStringLiteral("documents"), jsonArrayOf(documents)},
        {QStringLiteral("defaults_version"),
         defaults ? QByteArrayLiteral("1") : QByteArrayLiteral("null")},
        {QStringLiteral("repeat_use"), boolean(repeatUse)},
    });
    return sha256Hex(text);
}

QString draftPhotoFileName(const QString &id, const QString &source)
{
    static const QRegularExpression extension(QStringLiteral("^\\.[a-z0-9]{1,8}$"));
    const QString suffix = QFileInfo(source).fileName();
    const qsizetype dot = suffix.lastIndexOf(u'.');
    // Needs a character before the dot: "IMG.JPEG" gives ".jpeg" and "a.tar.gz" gives ".gz", while
    // ".png" (dot at 0) and "photo" (dot at -1) leave the candidate empty and end up with ".jpg".
    const QString candidate = dot > 0 ? suffix.mid(dot).toLower() : QString();
    return id + (extension.match(candidate).hasMatch() ? candidate : QStringLiteral(".jpg"));
}
