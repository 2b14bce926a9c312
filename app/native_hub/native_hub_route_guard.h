#pragma once

#include <memory>

// Lets one hub page (inbox, search, statistics) be opening or open at a
// time: whoever opens one takes the token and gives it back once the page
// has gone, so a double click or a notification arriving meanwhile cannot
// stack a second page.
class NativeHubRouteGuard
{
public:
    using Token = std::shared_ptr<const int>;

    // A new token; LiveMapStateException "A native hub route is already
    // opening." while another is held.
    Token acquire();
    // Frees the guard when `token` is the one held; a stale token frees
    // nothing and answers false.
    bool release(const Token &token);
    bool held() const { return bool(m_token); }

private:
    Token m_token;
};
