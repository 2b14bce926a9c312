#pragma once

#include "app/native_request/native_tab_request.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;
class WebviewShellState;
struct WebviewTab;

// Builds a native feature screen as a child of `parent`, inside the scopes of
// its tab. A builder that cannot build answers nullptr.
using NativeTabBuilder = std::function<QWidget *(QWidget *parent, const NativeTabRequest &request)>;
template<class Request>
using NativeScreenBuilder = std::function<QWidget *(QWidget *parent, const Request &request)>;

// What a native tab's host tells a kind when it attaches the kind's scope.
struct NativeTabScopeContext
{
    QPointer<WebviewShellState> state;
    QString tabId;
    // The tab shows this kind (scopes of other kinds only open tabs).
    bool ownKind = false;
    bool primaryProfile = false;
};

// A button of the workspace header that opens a kind's screen.
struct NativeTabHeaderAction
{
    // A CV icon ligature.
    QString icon;
    // The button's tooltip: "Open map", ...
    QString label;
    std::function<void(WebviewShellState &state)> open;
};

// Everything the workspace needs of one kind of native screen. A feature
// fills one in its own folder and adds it to a NativeTabRegistry; the
// workspace never names the feature. Only `name` and `fromJson` are
// required; an absent rule means "no": no reuse, no updates, no scope.
struct NativeTabKind
{
    // The request kind, also the kind a closed tab is saved under: "map",
    // "assetControl", ...
    QString name;
    // A CV icon ligature for the tab's strip entry.
    QString icon;
    // Reads a saved request back, validated completely; throws
    // WorkspaceFormatException.
    std::function<NativeTabRequest(const QJsonObject &json)> fromJson;
    // The tab may exist without a request (the kind's plain screen).
    bool allowsNoRequest = false;
    // An opened request is read back from its JSON first, so that the tab
    // holds the canonical form (and an invalid request opens nothing).
    bool canonicalOnOpen = false;
    // Whether opening `wanted` selects the open tab `open` (of this kind)
    // instead of making a new tab.
    std::function<bool(const WebviewTab &open, const NativeTabRequest &wanted)> reuses;
    // Restoring a closed tab selects an open tab with the same request.
    bool restoreReusesEqualTab = false;
    // The request an update from the tab's screen leaves on the tab, or none
    // when the update is not this tab's.
    std::function<std::optional<NativeTabRequest>(const NativeTabRequest &current,
                                                  const NativeTabRequest &update)>
        update;
    // An update also gives the tab the new request's title.
    bool updateRetitles = false;
    // The tab's screen may register a close guard.
    bool closeGuards = false;
    // Losing the builder closes the kind's tabs and forgets its closed ones,
    // since the account may no longer see them.
    bool dropsWhenUnavailable = false;
    // The screen; the kind is unavailable without one.
    NativeTabBuilder builder;
    // Attaches the kind's scope to the host of every native tab.
    std::function<void(QWidget *host, const NativeTabScopeContext &context)> attachScope;
    // The platform links of the signed-in user's pages that the kind's
    // screen takes over: the request to show beside the page for `url`, or
    // none. `origin` is the platform's; `pageCommitted` says whether the page
    // has shown content of its own.
    std::function<std::optional<NativeTabRequest>(const QUrl &url, const QUrl &origin,
                                                  bool pageCommitted)>
        requestFromLink;
    // Shown in the workspace header, disabled while the kind is not
    // available; the header lists the actions in registration order.
    std::optional<NativeTabHeaderAction> headerAction;
    // The platform page the kind's screen stands in for ("/map/", ...): the
    // navigation menu marks it while one of the kind's tabs is shown.
    std::optional<QString> menuPath;

    bool available() const { return bool(builder); }
};

// Requests read back through the feature's own reader.
template<class Request> NativeTabRequest readNativeTabRequest(const QJsonObject &json)
{
    return NativeTabRequest::of(Request::fromJson(json));
}

// A kind whose request type is `Request`, saved under Request::kind.
template<class Request> NativeTabKind nativeTabKind(QString icon)
{
    NativeTabKind kind;
    kind.name = QString::fromLatin1(Request::kind);
    kind.icon = std::move(icon);
    kind.fromJson = &readNativeTabRequest<Request>;
    return kind;
}

// The screen builder of a typed request; none stays none.
template<class Request> NativeTabBuilder nativeTabBuilder(NativeScreenBuilder<Request> build)
{
    if (!build)
        return {};
    return [build = std::move(build)](QWidget *parent, const NativeTabRequest &request) {
        const Request *typed = request.as<Request>();
        return typed ? build(parent, *typed) : nullptr;
    };
}

// An update taken in its canonical form, read back through its JSON.
template<class Request>
std::optional<NativeTabRequest> canonicalNativeTabUpdate(const NativeTabRequest &,
                                                         const NativeTabRequest &update)
{
    return readNativeTabRequest<Request>(update.json());
}

// The reuse rule of kinds whose equal requests share one tab.
bool reusesTabWithSameRequest(const WebviewTab &open, const NativeTabRequest &wanted);
