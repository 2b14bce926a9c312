#pragma once

#include "app/workspace/native_tab_kind.h"

#include <QJsonValue>
#include <QList>

#include <deque>
#include <optional>

// The native screens a workspace can show, keyed by request kind. Each
// feature adds its kind with one registration call; the boot screen hands
// the filled registry to the workspace through its options, and tests build
// their own.
class NativeTabRegistry
{
public:
    // Throws WorkspaceArgumentException for a blank, "web" or repeated name,
    // or a kind without a reader.
    void add(NativeTabKind kind);
    // The kind registered as `name`, or null. Pointers stay valid while the
    // registry lives.
    const NativeTabKind *find(const QString &name) const;
    QList<const NativeTabKind *> kinds() const;

    // Reads a stored native tab as the recovery file must (a
    // NativeRequestCheck): the kind must be registered here and the request
    // present, unless the kind may go without, and taken by the kind's reader.
    void checkStoredRequest(const QString &kind, const QJsonValue &request) const;

    // Whether some kind takes platform links over.
    bool takesOverLinks() const;
    // The request of the first kind, in registration order, that takes
    // `url` over; none when no kind does.
    std::optional<NativeTabRequest> requestFromLink(const QUrl &url, const QUrl &origin,
                                                    bool pageCommitted) const;

private:
    std::deque<NativeTabKind> m_kinds;
};
