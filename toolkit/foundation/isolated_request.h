#pragma once

#include <QNetworkRequest>

class QUrl;

// A request to the platform that carries only what its caller writes: it
// follows no redirect (each hop is the caller's to check), and neither reads
// nor stores cookies or cached replies, so one account's session or page
// never reaches another request by way of the network layer.
QNetworkRequest isolatedNetworkRequest(const QUrl &url);
