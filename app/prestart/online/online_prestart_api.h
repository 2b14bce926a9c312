#pragma once

#include "app/auth/session_reader.h"
#include "app/prestart/online/online_prestart_records.h"
#include "app/prestart_data/api/handset_identity.h"
#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// The one error of online pre-start calls.
class OnlinePrestartException : public AppException
{
public:
    OnlinePrestartException(QString message, std::optional<int> statusCode = std::nullopt,
                            std::optional<QString> code = std::nullopt, bool mutation = false,
                            bool connectionLost = false)
        : AppException(std::move(message))
        , statusCode(statusCode)
        , code(std::move(code))
        , mutation(mutation)
        , connectionLost(connectionLost)
    { }

    std::optional<int> statusCode;
    // The reply's "code", or one the client made.
    std::optional<QString> code;
    // The request may have changed the platform's state although no usable
    // reply came: check before repeating it.
    bool mutation = false;
    // No reply at all.
    bool connectionLost = false;

    bool pinNeeded() const { return code == u"pin_required"; }
    bool webSessionRefused() const { return code == u"web_session"; }
    bool notYetCompletable() const { return code && code->startsWith(u"phase_"); }
    bool captureExpired() const { return code == u"capture_expired"; }
    bool rulesChanged() const { return code == u"rules_changed"; }
    bool alreadyReceived() const { return code == u"already_received"; }
    bool pinLocked() const { return code == u"pin_locked"; }
    bool screenLocked() const { return code == u"screen_locked"; }
    bool pinNotRecognised() const { return code == u"pin_not_recognised"; }
};

// The live status connection of one asset. Messages and the end of the
// stream are delivered through the event loop; a frame that is not a JSON
// object arrives as failed(), after which nothing more comes.
class OnlinePrestartSocket : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void close() = 0;
    // The close code the server sent, once closed.
    virtual std::optional<int> closeCode() const = 0;

Q_SIGNALS:
    void message(const QJsonObject &message);
    void failed(const QString &error);
    void ended();
};

// How long each step of a call may take; tests shorten them.
struct OnlinePrestartTimeouts
{
    std::chrono::milliseconds send = std::chrono::seconds(30);
    std::chrono::milliseconds read = std::chrono::seconds(30);
    std::chrono::milliseconds socketOpen = std::chrono::seconds(30);
    std::chrono::milliseconds socketPing = std::chrono::seconds(20);
};

// The client of the platform's online pre-start API under
// "/api/v1/prestart/online/" and its live status socket under
// "/ws/prestart/online/asset/". Every call carries the handset token and the
// origin; a call made for the signed-in user (identity {"mode": "user"})
// also carries the web session as "X-Prestart-Web-Session". Every failure is
// an OnlinePrestartException; the client retries nothing.
//
// Only an https origin is taken: the token, web session and PINs never
// travel in clear. Calls use nothing of this object once made, so it may go
// before they finish; close() cuts those in flight.
class OnlinePrestartApi
{
public:
    // The largest reply kept: a pre-start photo at the platform's own limit.
    static constexpr qint64 kReplyLimit = 20 * 1024 * 1024;

    // Throws std::invalid_argument ("Invalid platform origin").
    OnlinePrestartApi(QUrl origin, HandsetIdentity handset, SessionReader webSession,
                      OnlinePrestartTimeouts timeouts = {});
    ~OnlinePrestartApi();

    const QUrl &origin() const;

    QCoro::Task<OnlinePrestartCurrentSessionSnapshot> currentSession(QJsonObject identity) const;
    QCoro::Task<OnlinePrestartPreparation> prepare(qint64 assetId, QJsonObject identity,
                                                   bool takingOver,
                                                   std::optional<qint64> templateId) const;
    // `body`, a JSON object's text, names "identity", "asset_id" and
    // "client_uuid"; it goes out as it is, with "submitted_offline" false.
    QCoro::Task<OnlinePrestartSubmission> submit(QByteArray body) const;
    QCoro::Task<OnlinePrestartSubmission> lookup(QString clientUuid, QJsonObject identity) const;
    QCoro::Task<OnlinePrestartState> signOut(QString clientUuid, QJsonObject identity) const;
    QCoro::Task<OnlinePrestartState> signOutAsset(qint64 assetId, QJsonObject identity,
                                                  bool abandon,
                                                  std::optional<qint64> expectedHistoryId) const;
    QCoro::Task<OnlinePrestartState> resendStart(QString clientUuid, QJsonObject identity) const;
    QCoro::Task<KioskPinAuthentication> authenticateKioskPin(qint64 assetId, QString pin) const;

    // The history replies, unparsed. Moments go as UTC ISO-8601.
    QCoro::Task<QJsonObject> completedHistory(std::optional<QDateTime> start,
                                              std::optional<QDateTime> end,
                                              std::optional<QString> cursor, int limit) const;
    QCoro::Task<QJsonObject> completedHistoryDetail(qint64 historyId) const;
    QCoro::Task<QByteArray> completedHistoryMedia(QString path) const;
    QCoro::Task<QJsonObject> assetHistory(qint64 assetId, QJsonObject identity,
                                          std::optional<QString> cursor, int limit) const;
    QCoro::Task<QJsonObject> assetHistoryDetail(qint64 assetId, qint64 historyId,
                                                QJsonObject identity) const;
    QCoro::Task<QByteArray> assetHistoryMedia(qint64 assetId, QString path,
                                              QJsonObject identity) const;

    // The live status of an asset; the caller owns the socket.
    QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> connect(qint64 assetId,
                                                               QJsonObject identity) const;

    void close();
    bool isClosed() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

// Whether `identity` is {"mode": "user"} or a PIN operator's, with at most
// one secret when `secrets` allows it.
bool isValidPrestartIdentity(const QJsonObject &identity, bool secrets);
