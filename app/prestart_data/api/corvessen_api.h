#pragma once

#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/api/upload_outcome.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The client of the platform's handset API under "/api/v1/": enrolment,
// eligibility, the sync snapshot, uploads of queued submissions, photos and
// sign-outs, the PIN-failure report and an asset's short server history.
// It authenticates with the handset token (Authorization: Handset <token>),
// except for enrolment, which is how the token is had.
//
// Nothing here throws for a failed call: every operation answers an
// ApiResult whose outcome says what to do next. Only a keychain failure
// while reading the token, and an enrolment reply whose "token" is not text,
// reach the caller as exceptions. Each operation makes at most one request,
// given 30 seconds from sending to its last byte; the calls use nothing of
// the object once made, so it may go before they finish.
class CorvessenApi
{
public:
    // The largest reply kept: a sync of a large fleet's checklists fits many
    // times over.
    static constexpr qint64 kReplyLimit = 32 * 1024 * 1024;

    CorvessenApi(HandsetIdentity identity, QString platformOrigin, QString appVersion);

    const QUrl &baseUrl() const { return m_base; }

    // With the web session's cookies; keeps the token of an accepted reply.
    QCoro::Task<ApiResult> enrol(QString csrfToken, QString handsetId, QString sessionId) const;
    QCoro::Task<ApiResult> eligibility(qint64 assetId) const;
    // "", "." and ".." are refused unsent, as no asset's serial.
    QCoro::Task<ApiResult> eligibilityBySerial(QString serial) const;
    QCoro::Task<ApiResult> history(qint64 assetId) const;
    // "If-None-Match" carries `etag` when there is one.
    QCoro::Task<ApiResult> sync(std::optional<QString> etag, int pendingUploadCount) const;
    // The payload's JSON text goes out as it is: the platform reads its
    // members in their order and its numbers as written.
    QCoro::Task<ApiResult> submit(QByteArray payloadJson) const;
    // The file is streamed, not read into memory.
    QCoro::Task<ApiResult> uploadPhoto(qint64 answerId, QString clientUuid, QString photoFile,
                                       QString photoUuid) const;
    QCoro::Task<ApiResult> signOut(QString clientUuid, QDateTime signedOutAt) const;
    QCoro::Task<ApiResult> reportPinFailures(int count) const;

private:
    HandsetIdentity m_identity;
    QUrl m_base;
    QString m_origin;
    QString m_appVersion;
    std::shared_ptr<QNetworkAccessManager> m_network;
};

// An enrolment reply whose "token" is present but not text.
class HandsetFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
