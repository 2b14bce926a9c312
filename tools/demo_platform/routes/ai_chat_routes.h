#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

class DemoState;
class Router;
struct DemoAccount;

// "/aichat/sessions/" (whether the account may use the AI assistant) and
// "/aichat/panel/" (the embedded chat panel the app's AI sidebar shows).
void registerAiChatRoutes(Router &router, DemoState &state);

// Switches for the AI chat routes, reached as
// DemoState::feature<DemoAiChatKnobs>(); the defaults answer normally.
struct DemoAiChatKnobs
{
    // "/aichat/sessions/": answer with this status (a 3xx as a redirect to
    // the login page); 0 answers the session list.
    int sessionsStatus = 0;
    // Answer 200 with this JSON text in place of the session list.
    std::optional<QByteArray> sessionsBody;
    std::chrono::milliseconds sessionsStall {0};
    int sessionsRequests = 0;
    QByteArray lastSessionsCookie;

    // "/aichat/panel/": answer with this status (404 sends the app to the
    // apps page); 0 answers the panel.
    int panelStatus = 0;
    // The page without the assistant's panel (the account has no access).
    bool panelWithoutAssistant = false;
    // The page sends itself here by script once loaded.
    std::optional<QString> scriptRedirect;
    // The page holds a frame of this address.
    std::optional<QString> subFrame;
    int panelRequests = 0;
};

// The assistant on the platform's own pages, for an account it serves: its
// toggle in the navigation bar and its panel (a drawer at the right) with the
// code behind both. Empty while the account has no access (the session list
// is refused) or the platform shows its pages without the assistant.
struct DemoAiChatNavbarParts
{
    QString toggle;
    QString panel;
};
DemoAiChatNavbarParts aiChatNavbarParts(const DemoAccount &account);
