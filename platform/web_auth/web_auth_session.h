#pragma once

#include "toolkit/foundation/app_exception.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QUrl>

// The user closed the sign-in window, or the session was cancelled.
class WebAuthCancelledException : public AppException
{
public:
    WebAuthCancelledException()
        : AppException(QStringLiteral("Sign-in was cancelled."))
    { }
};

// The system's web-authentication session: a sign-in page in a window of its
// own, isolated from every other web view, that ends when the sign-in site's
// page navigates to the application's callback scheme.
class WebAuthSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens `url` and completes with the first main-frame navigation whose
    // scheme is `callbackScheme` (case-insensitive) that a page of the
    // origin of `url` started; one that a page of another site started (in
    // a frame, or through a form it posted) is refused, and the session goes
    // on. The window stays on that origin: web links elsewhere open in the
    // system browser. Throws WebAuthCancelledException when the window is
    // closed or cancel() is called.
    virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) = 0;
    // Ends the open session, if any, as cancelled.
    virtual void cancel() = 0;
};
