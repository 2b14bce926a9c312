/*
 * Moves the cameras tab's state between its loads, pages and views, without starting a load
 * itself. A load takes a ticket from beginLoad() and ends in applyLibrary() or applyFailure();
 * neither checks the ticket, so the caller must ask current() first. Changing the filter or page
 * drops the library and the open item, which makes the next load count as a first load rather than
 * a refresh.
 */
#include "app/asset_inspector/cameras/dashcam_panel_state.h"

using namespace Qt::StringLiterals;

QString dashcamStatusText(const DashcamMedia &media)
{
    switch (media.status) {
    case DashcamStatus::pending:
        return u"Pending"_s;
    case DashcamStatus::receiving:
        return u"Preparing"_s;
    case DashcamStatus::received:
        return media.mediaPath ? u"Ready"_s : u"Unavailable"_s;
    case DashcamStatus::failed:
        break;
    }
    return u"Failed"_s;
}

// Raising both counters makes every ticket handed out so far fail current(), so a late answer for
// the previous asset can be told apart.
void DashcamPanelState::invalidate()
{
    ++m_sourceGeneration;
    ++m_loadGeneration;
    m_library.reset();
    m_expandedMediaId.reset();
    m_error.reset();
    m_loading = false;
    m_refreshing = false;
    requestNotice.reset();
    submittedRequests.clear();
}

// At most one of the two flags is set: loading without a library, refreshing with one.
DashcamPanelState::LoadTicket DashcamPanelState::beginLoad()
{
    ++m_loadGeneration;
    m_error.reset();
    m_loading = !m_library;
    m_refreshing = m_library.has_value();
    return {m_loadGeneration, m_sourceGeneration};
}

void DashcamPanelState::applyLibrary(DashcamLibrary library)
{
    // Runs before the move below, which leaves `library` without its lists.
    for (const DashcamCaptureRequest &request : library.requests)
        submittedRequests.remove(request.id);
    if (m_expandedMediaId) {
        const bool listed = std::any_of(
            library.media.begin(), library.media.end(),
            [this](const DashcamMedia &media) { return media.id == *m_expandedMediaId; });
        if (!listed)
            m_expandedMediaId.reset();
    }
    m_library = std::move(library);
    m_loading = false;
    m_refreshing = false;
}

void DashcamPanelState::applyFailure(const QString &message, bool expiredCursor)
{
    // Without a cursor the first page was asked for, so no page can have expired and the given
    // message stands.
    if (expiredCursor && m_cursor) {
        m_cursor.reset();
        m_cursorStack.clear();
        m_error = u"This page expired. Reload the camera library."_s;
    } else {
        m_error = message;
    }
    m_library.reset();
    m_expandedMediaId.reset();
    m_loading = false;
    m_refreshing = false;
}

void DashcamPanelState::filter(std::optional<DashcamMediaType> mediaType,
                               std::optional<DashcamSource> source)
{
    m_filters = DashcamFilters {mediaType, source};
    m_cursor.reset();
    m_cursorStack.clear();
    m_library.reset();
    m_expandedMediaId.reset();
}

void DashcamPanelState::page(bool forward)
{
    if (forward) {
        if (!canGoForward())
            return;
        // The stack holds the cursors of the earlier pages, with an empty one for the first. Going
        // from page 1 to 2 pushes the empty cursor; going on to page 3 pushes page 2's cursor, and
        // pageNumber() is 2 + 1. Going back pops that cursor and loads page 2 again.
        m_cursorStack.append(m_cursor);
        m_cursor = m_library->nextCursor;
    } else {
        if (m_cursorStack.isEmpty())
            return;
        m_cursor = m_cursorStack.takeLast();
    }
    m_library.reset();
    m_expandedMediaId.reset();
}

bool DashcamPanelState::toggle(const QString &mediaId)
{
    if (m_expandedMediaId == mediaId)
        m_expandedMediaId.reset();
    else
        m_expandedMediaId = mediaId;
    return m_expandedMediaId.has_value();
}

void DashcamPanelState::showRequests(bool requests)
{
    m_showRequests = requests;
    if (requests)
        m_expandedMediaId.reset();
}

bool DashcamPanelState::usable() const
{
    return m_library && m_library->capabilities.supported && m_library->capabilities.previewAllowed;
}

bool DashcamPanelState::pagerShown() const
{
    // The stack keeps the pager visible on later pages while no library is loaded.
    return !m_cursorStack.isEmpty() || (m_library && m_library->nextCursor);
}

bool DashcamPanelState::canGoForward() const
{
    return m_library && m_library->nextCursor && !m_refreshing;
}
