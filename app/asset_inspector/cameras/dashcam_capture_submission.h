#pragma once

#include "app/asset_inspector/cameras/native_dashcam_api.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// "An existing request is already waiting. …" or "Request queued. …".
QString dashcamCaptureNotice(const DashcamCaptureResult &result);
// An expired session, or status 403, 404 or 409: the whole camera review is
// withdrawn and shows the message instead of the form.
bool dashcamCaptureInvalidates(const LiveMapException &error);
// The form's line for any other failure: the platform's message, or the
// advice to retry the same form for a reply that could not be confirmed.
QString dashcamCaptureFormError(const std::exception_ptr &error);

// What the cameras tab lends a capture submission.
struct DashcamCaptureHooks
{
    // The review's client, made on first use.
    std::function<QCoro::Task<std::shared_ptr<NativeDashcamApi>>()> client;
    // The tab is still active for the review the submission began in.
    std::function<bool()> current;
    // Told about every platform error while the submission still counts.
    std::function<void(const LiveMapException &)> onError;
};

// What a submission came to, for the tab to show.
struct DashcamCaptureOutcome
{
    enum class Kind {
        // The tab went inactive or moved on meanwhile: nothing to show.
        dropped,
        // The platform holds `request`; `message` is the notice.
        accepted,
        // The review must be withdrawn; `message` says why.
        withdrawn,
        // The form stays open with its token; `message` is its error line.
        refused,
    };
    Kind kind = Kind::dropped;
    std::optional<DashcamCaptureRequest> request;
    QString message;
};

// Sends `draft` for `asset` through the review's client. Each wait is
// followed by the `current` check, so the outcome of a tab that was hidden,
// backgrounded or given another asset meanwhile is dropped; platform
// errors go to `onError` first and are dropped if that made the tab move on.
QCoro::Task<DashcamCaptureOutcome>
submitDashcamCapture(DashcamCaptureHooks hooks, LiveMapAsset asset, DashcamCaptureDraft draft);
