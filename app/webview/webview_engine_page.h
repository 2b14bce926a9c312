#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

// "about:blank": what a page shows before its first document.
bool isAboutBlank(const QUrl &url);
bool isBlankOrEmpty(const QUrl &url);

// The engine's page of one embedded platform page. Every navigation is put to
// its host; a popup's page that no host has adopted yet lets only platform
// addresses through and hands other web links to the system browser.
class WebviewEnginePage : public QWebEnginePage
{
public:
    using Decider = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    explicit WebviewEnginePage(QWebEngineProfile *profile, QObject *parent = nullptr);

    void setDecider(Decider decider) { m_decider = std::move(decider); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    Decider m_decider;
};
