#pragma once

#include "app/prestart_data/store/cache_rows.h"
#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A draft file or scope that breaks the format; the message says how.
class PrestartDraftError : public AppException
{
public:
    using AppException::AppException;
};

// Whose draft a checklist may edit: the platform origin, the account, the
// operator, kiosk or not, the asset and exactly what the checklist asks.
class PrestartDraftScope
{
public:
    // Throws PrestartDraftError when a field breaks its rule.
    PrestartDraftScope(QString origin, qint64 accountId, qint64 operatorId, qint64 assetId,
                       bool kiosk, QString guideVersion);

    const QString &origin() const { return m_origin; }
    qint64 accountId() const { return m_accountId; }
    qint64 operatorId() const { return m_operatorId; }
    qint64 assetId() const { return m_assetId; }
    bool kiosk() const { return m_kiosk; }
    const QString &guideVersion() const { return m_guideVersion; }

    // {"origin","account_id","operator_id","asset_id","kiosk","guide_version"}
    QByteArray toJson() const;
    // The SHA-256 of [origin, account, operator, kiosk, asset]: every guide
    // version of one asset shares it.
    QString assetKey() const;

    bool operator==(const PrestartDraftScope &) const = default;

private:
    QString m_origin;
    qint64 m_accountId;
    qint64 m_operatorId;
    qint64 m_assetId;
    bool m_kiosk;
    QString m_guideVersion;
};

struct PrestartDraftPhoto
{
    QString id;
    // The photo file's full path.
    QString path;

    bool operator==(const PrestartDraftPhoto &) const = default;
};

struct PrestartDraftAnswer
{
    QString key;
    std::optional<bool> answer;
    bool stillOperates = false;
    QString description;
    bool imageUnavailable = false;
    QList<PrestartDraftPhoto> photos;

    bool operator==(const PrestartDraftAnswer &) const = default;
};

struct PrestartDraft
{
    QDateTime savedAt;
    QString submissionUuid;
    QList<PrestartDraftAnswer> answers;
    QString hours;
    QString kilometres;
    std::optional<qint64> observerId;
    QSet<qint64> openedDocuments;
    QSet<qint64> signedDocuments;

    bool operator==(const PrestartDraft &) const = default;
};

// The all-zero and all-f texts, or a version 1-8 RFC 4122 UUID in either case.
bool isValidDraftUuid(const QString &text);

// The digest of what a checklist asks: the guide with its questions and
// documents (sorted by id), whether it asks the default questions, and the
// repeat-use flag. None means no guide.
QString prestartDraftGuideVersion(const GuideBundle *bundle, bool repeatUse);

// `id` and the extension of `source` in lower case when it is 1 to 8
// letters or digits, else ".jpg".
QString draftPhotoFileName(const QString &id, const QString &source);
