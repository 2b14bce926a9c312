#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Switches for "/app-session/", the signed-in account check, so that tests
// can make it fail in each way a client must tell apart. Reached as
// DemoState::feature<DemoAccountSessionKnobs>(); the defaults answer
// normally.
struct DemoAccountSessionKnobs
{
    // Answer with this status and a short body (a 3xx as a redirect to the
    // login page); 0 answers normally.
    int status = 0;
    // Answer 200 with this body and Content-Type in place of the account.
    std::optional<QByteArray> body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    // Wait this long before answering.
    std::chrono::milliseconds stall {0};
    // Close the connection without an answer.
    bool dropConnection = false;
    // Requests seen, and the Cookie and Cache-Control headers of the last.
    int requests = 0;
    QByteArray lastCookie;
    QByteArray lastCacheControl;
};
