#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/asset_inspector/cameras/native_dashcam_api.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A capture's state in a word: "Pending", "Preparing", "Ready",
// "Unavailable" (received without a file) or "Failed".
QString dashcamStatusText(const DashcamMedia &media);

// What the cameras tab shows and which of its loads still count, without
// widgets: the library page, the filter and the page position, the open
// item, the view (library or requests) and the two generation counters that
// make older loads, sessions and assets void.
class DashcamPanelState
{
public:
    // The numbers a load started with: (load, source).
    using LoadTicket = std::pair<quint64, quint64>;

    // Forgets everything of the current asset, account and session; keeps
    // the filter, the page position and the chosen view.
    void invalidate();
    // A load starts: a library on screen is refreshed, else "checking".
    LoadTicket beginLoad();
    bool current(LoadTicket ticket) const
    {
        return ticket.first == m_loadGeneration && ticket.second == m_sourceGeneration;
    }
    void applyLibrary(DashcamLibrary library);
    // `expiredCursor`: the platform refused the page's cursor (HTTP 400).
    void applyFailure(const QString &message, bool expiredCursor);
    // A capture submission makes a running load void.
    void beginSubmission()
    {
        ++m_loadGeneration;
        m_refreshing = false;
    }

    void filter(std::optional<DashcamMediaType> mediaType, std::optional<DashcamSource> source);
    // Forward: the shown page's next cursor; back: the previous page.
    void page(bool forward);
    // Opens the item's preview (closing any other) or closes it; answers
    // whether it is open now.
    bool toggle(const QString &mediaId);
    void showRequests(bool requests);

    // The library allows review: supported and preview allowed.
    bool usable() const;
    bool pagerShown() const;
    int pageNumber() const { return int(m_cursorStack.size()) + 1; }
    bool canGoBack() const { return !m_cursorStack.isEmpty() && !m_refreshing; }
    bool canGoForward() const;

    const std::optional<DashcamLibrary> &library() const { return m_library; }
    const DashcamFilters &filters() const { return m_filters; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &expandedMediaId() const { return m_expandedMediaId; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool requestsShown() const { return m_showRequests; }
    quint64 sourceGeneration() const { return m_sourceGeneration; }

    // Requests that submissions returned, until a library lists them.
    QHash<QString, DashcamCaptureRequest> submittedRequests;
    std::optional<QString> requestNotice;

private:
    std::optional<DashcamLibrary> m_library;
    DashcamFilters m_filters;
    std::optional<QString> m_error;
    std::optional<QString> m_expandedMediaId;
    std::optional<QString> m_cursor;
    QList<std::optional<QString>> m_cursorStack;
    quint64 m_sourceGeneration = 0;
    quint64 m_loadGeneration = 0;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_showRequests = false;
};
