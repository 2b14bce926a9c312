/*
 * Turns an engine permission request into a grant or a denial, given through setFeaturePermission.
 * Features other than the three media captures are denied without a question. For a capture the
 * coroutine suspends on the caller's dialog, and the feature value that picks the wording is the
 * one later granted or denied.
 */
#include "app/webview/webview_permission_prompt.h"

namespace {

bool isMediaCapture(QWebEnginePage::Feature feature)
{
    return feature == QWebEnginePage::MediaAudioCapture
        || feature == QWebEnginePage::MediaVideoCapture
        || feature == QWebEnginePage::MediaAudioVideoCapture;
}

QString featureQuestion(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
        return QStringLiteral("use your microphone");
    case QWebEnginePage::MediaVideoCapture:
        return QStringLiteral("use your camera");
    // Covers the combined audio and video capture, the one value left once isMediaCapture has
    // filtered the request; a feature added there needs its own case here.
    default:
        return QStringLiteral("use your camera and microphone");
    }
}

} // namespace

QCoro::Task<> answerPermissionRequest(QPointer<QWebEnginePage> page, QUrl origin,
                                      QWebEnginePage::Feature feature, CVAsk ask)
{
    if (!page)
        co_return;
    if (!isMediaCapture(feature)) {
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        co_return;
    }
    const CVConfirmation question {
        .title = QStringLiteral("Allow access?"),
        .message = origin.host() + QStringLiteral(" wants to ") + featureQuestion(feature)
            + QLatin1Char('.'),
        .confirmLabel = QStringLiteral("Allow"),
    };
    bool granted = false;
    try {
        QCoro::Task<bool> asking = ask(question);
        granted = co_await std::move(asking);
    } catch (const std::exception &) {
        // A dialog that fails counts as a refusal.
        granted = false;
    }
    // The page can go while the question is open, so the pointer is tested again after the wait.
    if (!page)
        co_return;
    page->setFeaturePermission(origin, feature,
                               granted ? QWebEnginePage::PermissionGrantedByUser
                                       : QWebEnginePage::PermissionDeniedByUser);
}
