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
// own, isolated from every other web view, that ends when the page navigates
// to the application's callback scheme.
class WebAuthSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens `url` and completes with the first main-frame navigation whose
    // scheme is `callbackScheme` (case-insensitive). Throws
    // WebAuthCancelledException when the window is closed or cancel() is called.
    virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) = 0;
    // Ends the open session, if any, as cancelled.
    virtual void cancel() = 0;
};
