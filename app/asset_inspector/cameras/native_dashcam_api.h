#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/asset_inspector/cameras/dashcam_media_download.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

// Which media of the library to list: none means all types or all cameras.
struct DashcamFilters
{
    std::optional<DashcamMediaType> mediaType;
    std::optional<DashcamSource> source;

    // "type" and "source", each when set. A source of both cameras throws
    // LiveMapArgumentException "Choose Front or Rear when filtering camera
    // media.".
    LiveMapQuery queryParameters() const;

    bool operator==(const DashcamFilters &) const = default;
};

size_t qHash(const DashcamFilters &filters, size_t seed = 0);

// What the capture form asks the camera for.
struct DashcamCaptureDraft
{
    DashcamMediaType mediaType = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    // A lower-case UUID version 4, the same for every retry of one form.
    QString requestToken;
    // Clips only.
    std::optional<HistoryInstant> startAt;
    std::optional<int> durationSeconds;

    // Throws the token validator's format error, or LiveMapArgumentException
    // "Choose a UTC start time and a duration from 1 to 30 seconds." (clip)
    // or "Snapshots are captured when the camera responds." (snapshot).
    void validate() const;
};

// The request the platform holds for a draft's token; `existing` when it
// answered with one that was already waiting instead of queuing a new one.
struct DashcamCaptureResult
{
    DashcamCaptureRequest request;
    bool existing = false;
};

// The camera review of one asset as the screens use it; tests may put
// another in its place.
class DashcamRepository
{
public:
    virtual ~DashcamRepository() = default;

    virtual QCoro::Task<void> verifyContext() = 0;
    virtual QCoro::Task<DashcamLibrary> fetch(LiveMapAsset asset, std::optional<QString> cursor,
                                              DashcamFilters filters = {})
        = 0;
    virtual QCoro::Task<DashcamCaptureResult> requestCapture(LiveMapAsset asset,
                                                             DashcamCaptureDraft draft)
        = 0;
    virtual QCoro::Task<DashcamMediaFile> downloadMedia(LiveMapAsset asset, DashcamMedia media) = 0;
};

// The platform's camera endpoints for one review: one user, one session and
// one asset. Every request carries the review's session as the expected one
// and the asset's client; before and after every wait the owner must still
// show the review (`isActive`) and the session must be unchanged, so a reply
// for another account, a hidden review or another asset is never returned.
//
// The first fetch pins the asset: a later one for another asset or client
// fails with "Your asset changed. Reopen Cameras.". Capture requests and
// downloads are allowed only while the last fetch allowed preview of that
// very asset (`verifiedPreview`).
//
// Failures are LiveMapException with the camera messages, the platform
// client's own failures unchanged, LiveMapFormatException for replies that
// cannot be read and LiveMapArgumentException for unusable arguments. The
// owner keeps the object alive until each task it started has finished.
class NativeDashcamApi : public DashcamRepository
{
public:
    // `session` must be non-empty and free of ";", CR and LF
    // (LiveMapArgumentException "Invalid camera preview session.");
    // `websiteUserId` an identifier (format error otherwise).
    NativeDashcamApi(LiveMapApi &api, QString session, QString websiteUserId,
                     std::function<bool()> isActive);

    // Fails with "This camera preview is no longer visible." once the owner
    // stopped showing the review, "Sign in again to view Cameras." (session
    // expired) without a session, "Your account changed. Reopen Cameras."
    // once it changed, and with the session reader's own failures.
    QCoro::Task<void> verifyContext() override;
    // The capabilities alone, read as the camera-support probe reads them; a
    // platform that refuses that mode (400) is asked for the whole library,
    // which carries them too.
    QCoro::Task<DashcamCapabilities> fetchCapabilities(LiveMapAsset asset);
    // One page of the library (cursor none: the first).
    QCoro::Task<DashcamLibrary> fetch(LiveMapAsset asset, std::optional<QString> cursor,
                                      DashcamFilters filters = {}) override;
    // Sends the draft; a retry of the same draft sends the same token, so
    // the platform answers with the request it already holds.
    QCoro::Task<DashcamCaptureResult> requestCapture(LiveMapAsset asset,
                                                     DashcamCaptureDraft draft) override;
    // The received photo or clip, in a private folder that the caller then
    // owns and deletes.
    QCoro::Task<DashcamMediaFile> downloadMedia(LiveMapAsset asset, DashcamMedia media) override;

    using AssetPair = std::pair<QString, QString>;
    const std::optional<AssetPair> &pinnedAsset() const { return m_pinnedAsset; }
    const std::optional<AssetPair> &verifiedPreview() const { return m_verifiedPreview; }
    const std::optional<DashcamLibrary> &library() const { return m_library; }

private:
    void _verifyActive() const;
    QCoro::Task<QJsonObject> _get(LiveMapAsset asset, LiveMapQuery extra);
    // The reply is of version 1 and names this user, asset and client.
    bool _echoes(const QJsonObject &reply, const AssetPair &pair) const;
    void _closePreview();

    QPointer<LiveMapApi> m_api;
    QString m_session;
    QString m_websiteUserId;
    std::function<bool()> m_isActive;
    std::optional<AssetPair> m_pinnedAsset;
    std::optional<AssetPair> m_verifiedPreview;
    std::optional<DashcamLibrary> m_library;
};

// The asset's id and client id as camera requests need them. Throws
// LiveMapException "This asset has no verified owning client. Reopen
// Cameras." without a client id and the format error for ids that are not
// identifiers.
NativeDashcamApi::AssetPair dashcamAssetIds(const LiveMapAsset &asset);
