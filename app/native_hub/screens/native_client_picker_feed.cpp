/*
 * Keeps the clients that match the search text and fills the list page by page from the hub API. A
 * first page handed in is shown as it is; otherwise a reload asks from offset 0, and loadMore()
 * appends from the offset the last page named. Both run through one coroutine, where a generation
 * counter decides whether an answer still counts.
 */
#include "app/native_hub/screens/native_client_picker_feed.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/native_hub/screens/native_inbox_feed.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace { } // namespace

NativeClientPickerFeed::NativeClientPickerFeed(
    NativeHubApi api, std::optional<NativeNotificationClientsPage> firstPage, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_firstPage(std::move(firstPage))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kSearchDebounce);
    connect(&m_debounce, &QTimer::timeout, this, [this] { reload(); });
}

// Closing drops every load still running.
NativeClientPickerFeed::~NativeClientPickerFeed() = default;

void NativeClientPickerFeed::start()
{
    if (!m_firstPage) {
        reload();
        return;
    }
    m_clients = m_firstPage->clients;
    m_nextOffset = m_firstPage->nextOffset;
    Q_EMIT changed();
}

void NativeClientPickerFeed::setQuery(const QString &text)
{
    m_debounce.stop();
    // Makes the answer to the old text count for nothing from this moment, not just from the
    // reload that follows the timer.
    ++m_generation;
    m_query = text;
    m_clients.clear();
    m_nextOffset.reset();
    m_error.reset();
    // Set before any request is out, so that loadMore() is refused while the timer runs.
    m_loading = true;
    m_loadingMore = false;
    m_debounce.start();
    Q_EMIT changed();
}

void NativeClientPickerFeed::reload()
{
    detach(load(false));
}

void NativeClientPickerFeed::loadMore()
{
    detach(load(true));
}

QCoro::Task<> NativeClientPickerFeed::load(bool more)
{
    QPointer<NativeClientPickerFeed> self(this);
    if (more && (m_loading || m_loadingMore || !m_nextOffset))
        co_return;
    // A reload starts a new generation, a further page joins the current one. With generation 4,
    // loadMore() runs as 4; a reload started meanwhile makes it 5, and the page for 4 is dropped.
    const int generation = more ? m_generation : ++m_generation;
    const int offset = more ? *m_nextOffset : 0;
    m_error.reset();
    if (more) {
        m_loadingMore = true;
    } else {
        m_clients.clear();
        m_nextOffset.reset();
        m_loading = true;
        m_loadingMore = false;
    }
    Q_EMIT changed();
    std::optional<NativeNotificationClientsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await m_api.notificationClients(m_query.trimmed(), offset);
    } catch (...) {
        failure = std::current_exception();
    }
    // The feed may be gone after the wait, so self is tested before a member is read.
    if (!self || generation != m_generation)
        co_return;
    if (page) {
        // A client listed again keeps its first place and takes the newer name.
        for (const NativeNotificationClient &client : page->clients) {
            const auto shown
                = std::find_if(m_clients.begin(), m_clients.end(),
                               [&client](const auto &old) { return old.id == client.id; });
            if (shown != m_clients.end())
                *shown = client;
            else
                m_clients.append(client);
        }
        m_nextOffset = page->nextOffset;
    } else {
        m_error = NativeInboxFeed::errorText(failure, u"Clients could not load. Try again."_s);
    }
    m_loading = false;
    m_loadingMore = false;
    Q_EMIT changed();
}
