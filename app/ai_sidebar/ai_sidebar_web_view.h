#pragma once

#include "app/ai_sidebar/ai_sidebar_bridge_snapshot.h"
#include "app/ai_sidebar/ai_sidebar_preferences.h"
#include "app/config/config.h"
#include "app/widgets/cv_theme.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QWebChannel;
class QWebEngineView;
class AiSidebarEnginePage;
class AiSidebarStatusLayer;

// The assistant the panel talks to; the text is the panel URL's "agent".
enum class AiSidebarAgent { fleet, maintenance };
QString aiSidebarAgentValue(AiSidebarAgent agent);

// What the AI panel tells its owner.
struct AiSidebarWebViewCallbacks
{
    std::function<void()> onHide;
    std::function<void(bool docked)> onDockedChanged;
    std::function<void(qreal width)> onSavedWidthReported;
    std::function<void(bool expanded)> onReviewExpandedChanged;
    std::function<void(bool available)> onAvailabilityChanged;
    // A link leaves the panel: the user's own activation of it.
    std::function<void(const QUrl &url)> onOpenLink;
    std::function<void()> onAuthExpired;
    // The panel reached the account-deleted page (unconfirmed: the owner
    // checks with the platform before acting on it).
    std::function<void()> onAccountDeleted;
    std::function<void()> onToggleMode;
};

// The AI sidebar's panel: the platform's AI chat page for the signed-in
// user in an embedded web view of the primary web profile, turned into a
// native side panel by the AI sidebar page script. Navigation stays on the
// panel's own pages; other links go to the owner, and addresses outside
// the platform only when the user activated them. A status layer with a
// native header covers the page while it loads, fails or offers no
// assistant.
class AiSidebarWebView : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kLoadTimeout = std::chrono::seconds(20);
    // How recent a press or key in the panel must be for a link to count as
    // the user's own.
    static constexpr qint64 kUserActivationMs = 2000;

    AiSidebarWebView(CorvessenConfig config, AiSidebarAgent agent,
                     AiSidebarWebViewCallbacks callbacks, QWidget *parent = nullptr);
    ~AiSidebarWebView() override;

    void setCallbacks(AiSidebarWebViewCallbacks callbacks);
    // Following the shell: each setter acts only on a change.
    void setWantOpen(bool wantOpen, AiSidebarAgent agent);
    void setMode(AiSidebarMode mode);
    void setTheme(CVTheme theme);

    // Commands to the page; each does nothing without a page and ignores
    // the page's answer.
    void openPanel();
    void hidePanel();
    void setDocked(bool docked);
    void setWidth(qreal width);
    void reload();

    // The page's address: the panel page of the requested agent, or the
    // apps page once the panel page answered 404.
    QUrl hostUrl() const;
    // Whether the panel may show `url` itself.
    bool isAllowedSidebarUrl(const QUrl &url) const;
    bool isLoginPath(const QUrl &url) const;

    // For tests and the owner.
    const AiSidebarBridgeSnapshot &snapshot() const { return m_snapshot; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    bool statusShown() const;
    QWebEngineView *webView() const { return m_view; }
    const QString &documentToken() const { return m_documentToken; }
    AiSidebarAgent requestedAgent() const { return m_requestedAgent; }
    bool usesAppsFallback() const { return m_useAppsFallback; }

    // Page messages as the bridge delivers them (all their arguments):
    // true when accepted.
    bool _onBridgeChanged(const QVariantList &arguments);
    bool _onBridgeEvent(const QVariantList &arguments);
    bool _onBridgeOpenLink(const QVariantList &arguments);

    // The page's navigation decision (the engine page asks).
    bool _decideNavigation(const QUrl &url, int type, bool isMainFrame);
    // A window the page wanted to open, at its first address.
    void _handleNewWindow(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    void armLoadTimeout();
    void cancelLoadTimeout();
    void onLoadStarted(const QUrl &url);
    void onLoadFinished(const QUrl &url);
    void onLoadProgress(int progress);
    void probeLoaded();
    void installAndConfigure();
    void configureBridge();
    void syncTheme();
    void evaluate(const QString &script);
    void showError(const QString &message);
    void refreshStatus();
    bool acceptsMessage(const QVariantList &arguments, QVariantMap &message) const;
    bool userActivatedRecently() const;
    void onLoadingChanged(int status, const QUrl &url, bool errorPage, int domain, int code);

    CorvessenConfig m_config;
    AiSidebarWebViewCallbacks m_callbacks;
    QWebEngineView *m_view = nullptr;
    AiSidebarEnginePage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    AiSidebarStatusLayer *m_status = nullptr;
    QTimer *m_loadTimer = nullptr;
    QString m_documentToken;
    AiSidebarBridgeSnapshot m_snapshot;
    bool m_loading = true;
    bool m_documentLoaded = false;
    bool m_dockCommandPending = false;
    bool m_dockSynced = false;
    bool m_useAppsFallback = false;
    AiSidebarAgent m_requestedAgent;
    std::optional<QString> m_error;
    QString m_userAgent;
    bool m_wantOpen = false;
    AiSidebarMode m_mode = AiSidebarMode::overlay;
    CVTheme m_theme = CVTheme::light;
    QElapsedTimer m_lastUserInput;
};
