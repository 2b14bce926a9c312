#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QNetworkCookie>
#include <QUrl>

#include <optional>

// Signs the demo account in at the demo platform `origin` as the sign-in
// window would: the form answers with a one-time token, which the exchange
// turns into the session's cookies. Empty when either step fails. For
// programs that talk to the platform as a separate process, where the
// in-process fixture's shortcut does not reach.
QCoro::Task<QList<QNetworkCookie>> signInAsDemoUser(QUrl origin);

// The value of the session cookie among `cookies`, if there is one.
std::optional<QString> demoSessionKey(const QList<QNetworkCookie> &cookies);
