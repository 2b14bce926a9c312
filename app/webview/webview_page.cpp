#include "app/webview/webview_page.h"

struct WebviewPage::Private
{
    WebviewPageOptions options;
};

WebviewPage::WebviewPage(WebviewPageOptions options, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(Private {std::move(options)}))
{ }

WebviewPage::~WebviewPage() = default;

void WebviewPage::setOptions(WebviewPageOptions options)
{
    d->options = std::move(options);
}

const WebviewPageOptions &WebviewPage::options() const
{
    return d->options;
}

void WebviewPage::openDeepLink(const QUrl &, bool, bool) { }

void WebviewPage::refresh() { }

bool WebviewPage::canRefresh() const
{
    return false;
}

QCoro::Task<> WebviewPage::handlePop()
{
    co_return;
}

void WebviewPage::dismissKeyboard() { }

bool WebviewPage::waitingForExchange() const
{
    return false;
}

bool WebviewPage::openNativeMapUrl(const QUrl &)
{
    return false;
}

WebviewPageStatus WebviewPage::status() const
{
    return {};
}

QWebEnginePage *WebviewPage::webPage() const
{
    return nullptr;
}
