/*
 * Shows one settings page under a bar with a close button and takes itself off the navigator when
 * it ends. The button and both account callbacks of the document go through _close(), whose
 * m_closed flag lets just the first of them act.
 */
#include "app/webview/web_settings_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/webview/primary_web_document.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/navigator.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The screen isn't told its route: it is found by walking up the parents, and is null while the
// widget sits in none.
Route *routeOf(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(at))
            return route;
    }
    return nullptr;
}

} // namespace

WebSettingsScreen::WebSettingsScreen(const CorvessenConfig &config, const QUrl &page,
                                     std::function<void()> onSignInExpired,
                                     std::function<void()> onAccountDeleted, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"web-settings-screen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new MacosAppBar(u"Asset settings"_s, this);
    m_appBar->setImpliesBack(false);
    auto *close = new CVIconButton(u"close"_s, u"Close asset settings"_s, QSize(36, 36), 20);
    close->setObjectName(u"web-settings-close"_s);
    connect(close, &QAbstractButton::clicked, this, [this] { _close(); });
    m_close = close;
    m_appBar->setActions({close});
    layout->addWidget(m_appBar);

    // Either end closes first: the second finds the screen closed.
    QPointer<WebSettingsScreen> self(this);
    m_document = new PrimaryWebDocument(
        config, page,
        [self, onSignInExpired = std::move(onSignInExpired)] {
            if (self)
                self->_close(onSignInExpired);
        },
        [self, onAccountDeleted = std::move(onAccountDeleted)] {
            if (self)
                self->_close(onAccountDeleted);
        },
        this);
    layout->addWidget(m_document, 1);
}

void WebSettingsScreen::_close(std::function<void()> callback)
{
    if (m_closed)
        return;
    Route *route = routeOf(this);
    Navigator *navigator = route ? route->navigator() : nullptr;
    if (!navigator)
        return;
    // Set before the pops, so that a second close request arriving while they run returns early.
    m_closed = true;
    // What the page opened over the screen goes with it.
    navigator->popUntil([route](const Route *top) { return top == route; });
    // Only the screen's own route is on top now, so this pop removes that one. The callback is
    // this call's own copy and can still run if the screen goes with its route.
    navigator->pop();
    if (callback)
        callback();
}
