#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The bare https origin ("https://127.0.0.1:43123") that `text` names when
// its host is this machine's loopback ("127.0.0.1", "::1" or "localhost");
// none for anything else. The demo platform's origin comes from the
// environment, and the session, its keyring backup, the update feed and the
// map tiles all follow it: no environment may send them to another machine.
std::optional<QUrl> loopbackHttpsOrigin(const QString &text);
