#pragma once

#include "toolkit/engine/method_channel.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class ContinuityPhotoView;
class PhotoScratchDirectory;
class QWidget;
class UiEngine;

// The host side of "corvessen/prestart_photos": "capture" opens the photo
// dialog and answers with the path of a temporary photo file (null when the
// user cancelled); the file stays the host's until the library sends
// "discardCapture" for it, and any left over go when this service goes.
class ContinuityPhotoCapture : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannelName = "corvessen/prestart_photos";

    // Answers the window to attach the dialog to at the moment of the call;
    // null shows the dialog on its own. Never a hidden window.
    using WindowProvider = std::function<QWidget *()>;

    // Without a provider the dialog goes to the active workspace window, else
    // the main window, else any visible workspace window. Temporary photos go
    // to a private folder in `temporaryDirectory`.
    explicit ContinuityPhotoCapture(UiEngine &engine, WindowProvider activeWindow = {},
                                    const QString &temporaryDirectory = {},
                                    QObject *parent = nullptr);
    // An open dialog ends as cancelled first, so the library's call is
    // answered; then every temporary photo not yet discarded is deleted.
    ~ContinuityPhotoCapture() override;

    // The dialog now open, if any.
    ContinuityPhotoView *capture() const;
    const QSet<QString> &temporaryFiles() const { return m_temporaryFiles; }

private:
    static QCoro::Task<QVariant> handleCall(QPointer<ContinuityPhotoCapture> self, MethodCall call);
    static QCoro::Task<QVariant> beginCapture(QPointer<ContinuityPhotoCapture> self);
    void discardCapture(const QVariant &arguments);

    std::unique_ptr<MethodChannel> m_channel;
    QPointer<ContinuityPhotoView> m_capture;
    QSet<QString> m_temporaryFiles;
    WindowProvider m_activeWindow;
    std::shared_ptr<PhotoScratchDirectory> m_files;
};
