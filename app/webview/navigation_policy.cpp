#include "app/webview/navigation_policy.h"

#include "app/config/config.h"
#include "toolkit/foundation/web_origin.h"

namespace {

const QString kGet = QStringLiteral("GET");

QString normalisedPath(const QUrl &url)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isAboutBlank(const QUrl &url)
{
    return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

bool isUncommittedPopup(const NavigationPageState &page)
{
    return page.popup && !page.committed;
}

bool isTopLevel(const NavigationFacts &facts, const NavigationPageState &page)
{
    return facts.mainFrame || (isUncommittedPopup(page) && !facts.hasTargetFrame);
}

QString methodOf(const NavigationFacts &facts, const NavigationPageState &page)
{
    if (facts.method)
        return facts.method->toUpper();
    if (isUncommittedPopup(page) && page.initialNavigationMethod)
        return page.initialNavigationMethod->toUpper();
    return kGet;
}

NavigationDecision withAction(NavigationDecision decision, NavigationAction action,
                              bool discardPopup = true)
{
    decision.action = action;
    decision.discardPopup = discardPopup;
    return decision;
}

} // namespace

bool isNativeNotificationsEntry(const QString &text, const QUrl &origin)
{
    static const QString path = QStringLiteral("/native-hub/notifications/");
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && isOnWebOrigin(url, origin)
        && url.path() == path && !url.hasQuery() && !url.hasFragment() && text.endsWith(path);
}

NavigationPolicy::NavigationPolicy(CorvessenConfig config)
    : m_config(std::move(config))
    , m_origin(m_config.platformOrigin())
{ }

NavigationDecision NavigationPolicy::decide(const NavigationFacts &facts,
                                            const NavigationPageState &page) const
{
    NavigationDecision decision = base(facts, page);
    if (!facts.url)
        return decision;
    const QUrl &url = *facts.url;

    if (!page.primaryProfile && isPrimaryAuthenticationUrl(url))
        return withAction(decision, NavigationAction::raiseAuthExpired);
    if (page.kind != WebPageKind::other && isIsolatedSwitchUrl(url))
        return withAction(decision, NavigationAction::openIsolatedUser);
    if (page.kind == WebPageKind::singleDocument
        && (isPrimaryAuthenticationUrl(url) || isLogoutUrl(url)))
        return withAction(decision, NavigationAction::cancel, false);
    // A sign-in link in a platform page (a message, an issue) would sign the
    // app into whichever account issued its token.
    if (page.primaryProfile && isPrimaryAuthenticationUrl(url) && url != page.ownExchange)
        return withAction(decision, NavigationAction::cancel);
    if (isAboutBlank(url))
        return decision;

    // Native screens serve the signed-in account only, never an isolated user.
    if (decision.topLevel && decision.method == kGet && page.primaryProfile) {
        decision.notificationsEntry = page.notificationsTakeOverAllowed
            && isNativeNotificationsEntry(url.toString(QUrl::FullyEncoded), m_origin);
        if (page.nativeLinkRequest)
            decision.nativeRequest = page.nativeLinkRequest(url, page.committed);
        if (decision.notificationsEntry || decision.nativeRequest)
            return withAction(decision, NavigationAction::tryNativeTakeOver);
    }
    return decideWithoutTakeOver(facts, page);
}

NavigationDecision NavigationPolicy::decideWithoutTakeOver(const NavigationFacts &facts,
                                                           const NavigationPageState &page) const
{
    NavigationDecision decision = base(facts, page);
    if (!facts.url)
        return decision;
    const QUrl &url = *facts.url;
    const bool topLevel = decision.topLevel;

    if (!m_config.isPlatformUrl(url)) {
        const bool external = topLevel && isExternallyOpenable(url);
        return withAction(decision,
                          external ? NavigationAction::openExternally : NavigationAction::cancel);
    }
    if (topLevel && isAppHomeUrl(url))
        return withAction(decision, NavigationAction::openAppHome);
    if (topLevel && page.primaryProfile && isOfflinePrestartUrl(url))
        return withAction(decision, NavigationAction::openOfflinePrestarts);
    if (topLevel && isAccountDeletedUrl(url))
        return withAction(decision, NavigationAction::raiseAccountDeleted);
    if (topLevel && isPlatformLoginUrl(url))
        return withAction(decision, NavigationAction::raiseLoginReached);

    if (topLevel)
        decision.pageMethod = facts.method ? facts.method->toUpper() : kGet;
    if (topLevel && !page.awaitingTokenExchange && page.hasPrestartOpener) {
        if (page.webFallback == url)
            decision.forgetWebFallback = true;
        else
            decision.action = NavigationAction::offerPrestart;
    }
    return decision;
}

bool NavigationPolicy::isPrimaryAuthenticationUrl(const QUrl &url) const
{
    static const QStringList paths {QStringLiteral("/app-login/"), QStringLiteral("/app-exchange/"),
                                    QStringLiteral("/app-callback/")};
    return CorvessenConfig::isAuthCallbackScheme(url.scheme())
        || (m_config.isPlatformUrl(url) && paths.contains(normalisedPath(url)));
}

bool NavigationPolicy::isIsolatedSwitchUrl(const QUrl &url) const
{
    return m_config.isPlatformUrl(url) && url.path() == QLatin1String("/super_user_switch_login/");
}

bool NavigationPolicy::isPlatformLoginUrl(const QUrl &url) const
{
    const QString path = url.path();
    return m_config.isPlatformUrl(url)
        && (path == QLatin1String("/login") || path.startsWith(QLatin1String("/login/")));
}

bool NavigationPolicy::isAccountDeletedUrl(const QUrl &url) const
{
    return m_config.isPlatformUrl(url) && normalisedPath(url) == QLatin1String("/account-deleted/");
}

bool NavigationPolicy::isAppHomeUrl(const QUrl &url) const
{
    return m_config.isPlatformUrl(url) && normalisedPath(url) == QLatin1String("/app/home/");
}

bool NavigationPolicy::isOfflinePrestartUrl(const QUrl &url) const
{
    return normalisedPath(url) == QLatin1String("/app/offline-prestarts/");
}

bool NavigationPolicy::isLogoutUrl(const QUrl &url) const
{
    return m_config.isPlatformUrl(url) && url.path() == QLatin1String("/app-logout/");
}

bool NavigationPolicy::acceptsNotificationsProbeAnswer(const QVariant &answer,
                                                       const QString &pageUrl, qint64 websiteUserId)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = answer.toMap();
    const QVariant url = map.value(QStringLiteral("url"));
    const QVariant userId = map.value(QStringLiteral("website_user_id"));
    const QVariant isolated = map.value(QStringLiteral("is_isolated"));
    // Page scripts answer numbers as doubles; only an exact whole match counts.
    const double id = userId.toDouble();
    const bool numberType = userId.typeId() == QMetaType::Double
        || userId.typeId() == QMetaType::LongLong || userId.typeId() == QMetaType::Int;
    return url.typeId() == QMetaType::QString && url.toString() == pageUrl && numberType
        && id == static_cast<double>(websiteUserId) && isolated.typeId() == QMetaType::Bool
        && !isolated.toBool();
}

bool NavigationPolicy::isExternallyOpenable(const QUrl &url)
{
    static const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"),
                                      QStringLiteral("mailto"), QStringLiteral("tel")};
    return schemes.contains(url.scheme());
}

NavigationDecision NavigationPolicy::base(const NavigationFacts &facts,
                                          const NavigationPageState &page) const
{
    NavigationDecision decision;
    decision.topLevel = isTopLevel(facts, page);
    decision.method = methodOf(facts, page);
    return decision;
}
