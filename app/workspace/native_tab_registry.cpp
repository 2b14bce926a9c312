/*
 * Keeps the registered kinds of native tab and answers questions about them. add() checks a kind
 * before storing it, and the other methods rely on that. Lookups go through the kinds in
 * registration order, which also decides who gets a link that several kinds would take.
 */
#include "app/workspace/native_tab_registry.h"

#include "app/workspace/webview_tab.h"
#include "app/workspace/workspace_exception.h"
#include "app/workspace/workspace_tab_snapshot.h"

#include <QRegularExpression>

#include <algorithm>

bool reusesTabWithSameRequest(const WebviewTab &open, const NativeTabRequest &wanted)
{
    // A tab without a request never matches.
    return open.native && open.native->sameRequest(wanted);
}

void NativeTabRegistry::add(NativeTabKind kind)
{
    // Saved tabs carry the name, and their request under its snake_case form.
    static const QRegularExpression namePattern(QStringLiteral("^[a-z][A-Za-z0-9]{0,15}$"));
    // All tests come before the push, so a refused kind leaves the registry as it was.
    // "assetControl" fits the pattern, "asset_control" does not.
    if (!namePattern.match(kind.name).hasMatch() || kind.name == QLatin1String("web")
        || find(kind.name) || !kind.fromJson)
        throw WorkspaceArgumentException(QStringLiteral("kind"),
                                         QStringLiteral("Invalid native tab kind."));
    // A deque does not move its elements when it grows at the end, so pointers given out by find()
    // and kinds() survive later additions.
    m_kinds.push_back(std::move(kind));
}

const NativeTabKind *NativeTabRegistry::find(const QString &name) const
{
    for (const NativeTabKind &kind : m_kinds) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

QList<const NativeTabKind *> NativeTabRegistry::kinds() const
{
    QList<const NativeTabKind *> all;
    for (const NativeTabKind &kind : m_kinds)
        all.append(&kind);
    return all;
}

void NativeTabRegistry::checkStoredRequest(const QString &name, const QJsonValue &request) const
{
    const NativeTabKind *kind = find(name);
    if (!kind)
        throw unknownWorkspaceTabKind();
    if ((request.isUndefined() || request.isNull()) && kind->allowsNoRequest)
        return;
    // The request read is dropped; what counts is whether reading throws. add() made sure that the
    // reader exists.
    kind->fromJson(workspaceObject(request));
}

bool NativeTabRegistry::takesOverLinks() const
{
    // Asks whether a handler is set, without running one.
    return std::any_of(m_kinds.begin(), m_kinds.end(),
                       [](const NativeTabKind &kind) { return bool(kind.requestFromLink); });
}

std::optional<NativeTabRequest>
NativeTabRegistry::requestFromLink(const QUrl &url, const QUrl &origin, bool pageCommitted) const
{
    for (const NativeTabKind &kind : m_kinds) {
        if (!kind.requestFromLink)
            continue;
        if (auto request = kind.requestFromLink(url, origin, pageCommitted))
            return request;
    }
    return std::nullopt;
}
