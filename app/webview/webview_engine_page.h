#pragma once

#include "app/config/config.h"

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

// "about:blank": what a page shows before its first document.
bool isAboutBlank(const QUrl &url);
bool isBlankOrEmpty(const QUrl &url);

// The engine's page of one embedded platform page. Every navigation is put to
// its host; a popup's page that no host has adopted yet lets only addresses
// of the platform `config` names through, never its sign-in, and hands other
// web links to the system browser.
class WebviewEnginePage : public QWebEnginePage
{
public:
    using Decider = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    WebviewEnginePage(CorvessenConfig config, QWebEngineProfile *profile,
                      QObject *parent = nullptr);

    void setDecider(Decider decider) { m_decider = std::move(decider); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // Dropped: a platform page's console may echo what the page holds (an
    // address with its token, a user's details), and none of it goes to the
    // app's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    { }

private:
    CorvessenConfig m_config;
    Decider m_decider;
};
