#include "app/asset_inspector/cameras/dashcam_capture_submission.h"

using namespace Qt::StringLiterals;

namespace {

DashcamCaptureOutcome accepted(const DashcamCaptureResult &result)
{
    return {DashcamCaptureOutcome::Kind::accepted, result.request, dashcamCaptureNotice(result)};
}

DashcamCaptureOutcome failed(const DashcamCaptureHooks &hooks, const std::exception_ptr &failure)
{
    if (const std::optional<LiveMapException> platform = asLiveMapException(failure)) {
        hooks.onError(*platform);
        if (!hooks.current())
            return {};
        if (dashcamCaptureInvalidates(*platform))
            return {DashcamCaptureOutcome::Kind::withdrawn, std::nullopt, platform->message()};
    }
    return {DashcamCaptureOutcome::Kind::refused, std::nullopt, dashcamCaptureFormError(failure)};
}

} // namespace

QString dashcamCaptureNotice(const DashcamCaptureResult &result)
{
    return result.existing
        ? u"An existing request is already waiting. Its progress is shown below."_s
        : u"Request queued. Captures will appear after the camera responds and uploads."_s;
}

bool dashcamCaptureInvalidates(const LiveMapException &error)
{
    const std::optional<int> status = error.statusCode();
    return error.sessionExpired() || status == 403 || status == 404 || status == 409;
}

QString dashcamCaptureFormError(const std::exception_ptr &error)
{
    if (const std::optional<LiveMapException> platform = asLiveMapException(error))
        return platform->message();
    return u"The request could not be confirmed. Retry without changing the form to safely "
           "check the same request."_s;
}

QCoro::Task<DashcamCaptureOutcome>
submitDashcamCapture(DashcamCaptureHooks hooks, LiveMapAsset asset, DashcamCaptureDraft draft)
{
    std::optional<DashcamCaptureResult> result;
    std::exception_ptr failure;
    try {
        std::shared_ptr<NativeDashcamApi> api = co_await hooks.client();
        if (!hooks.current())
            co_return DashcamCaptureOutcome();
        result = co_await api->requestCapture(asset, draft);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!hooks.current())
        co_return DashcamCaptureOutcome();
    if (failure)
        co_return failed(hooks, failure);
    co_return accepted(*result);
}
