#pragma once

#include <QUrl>

// Whether `url` lies on the web origin `origin` exactly: the same "https" or
// "http" scheme, host and effective port, and no user information on either
// side. Links a native screen takes over must pass it, so that a look-alike
// address on another origin never opens one.
bool isOnWebOrigin(const QUrl &url, const QUrl &origin);
