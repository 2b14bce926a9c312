#include "app/webview/primary_web_document.h"

#include "app/webview/webview_page.h"

#include <QVBoxLayout>

PrimaryWebDocument::PrimaryWebDocument(const CorvessenConfig &config, const QUrl &url,
                                       std::function<void()> onAuthExpired,
                                       std::function<void()> onAccountDeleted, QWidget *parent)
    : QWidget(parent)
{
    if (!config.isPlatformUrl(url))
        throw PrimaryWebDocumentException(
            QStringLiteral("This document must belong to your account."));
    WebviewPageOptions page;
    page.options.config = config;
    page.options.targetUrl = url;
    page.options.offerStartNative = false;
    page.options.onAuthExpired = std::move(onAuthExpired);
    page.options.onAccountDeleted = std::move(onAccountDeleted);
    page.options.isSuperuser = false;
    page.options.aiSidebarAllowed = false;
    page.options.nativeFeatures = true;
    page.singleDocument = true;
    page.visible = false;
    page.profile = WebSessionProfile::primary();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new WebviewPage(std::move(page), this);
    layout->addWidget(m_page);
}
