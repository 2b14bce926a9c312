/*
 * Shows an asset's camera library, its capture form and its requests, and polls for news while the
 * page is active. Handlers change m_state and then call render(), which brings the widgets in line
 * with it. Loads, submissions and previews are coroutines: each remembers the load ticket or
 * source generation it began with and checks it after waiting, so that a result for an earlier
 * asset, account or visit is dropped. _invalidate() ends such a period and discards the API
 * client, which _source() makes again when next needed.
 */
#include "app/asset_inspector/cameras/native_cameras_panel.h"

#include "app/asset_inspector/cameras/dashcam_capture_form.h"
#include "app/asset_inspector/cameras/dashcam_capture_submission.h"
#include "app/asset_inspector/cameras/dashcam_filter_box.h"
#include "app/asset_inspector/cameras/dashcam_icon_label.h"
#include "app/asset_inspector/cameras/dashcam_library_row.h"
#include "app/asset_inspector/cameras/dashcam_media_viewer.h"
#include "app/asset_inspector/cameras/dashcam_panel_text.h"
#include "app/asset_inspector/cameras/dashcam_requests_view.h"
#include "app/asset_inspector/cameras/native_dashcam_api.h"
#include "app/asset_inspector/inspector_symbol.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kPoll = std::chrono::seconds(20);
const QString kTeltonika
    = u"Camera review is available for camera-equipped Teltonika DashCam and DualCam assets."_s;
// Opening a row brings it to the top of the page in this time.
constexpr int kRevealMilliseconds = 180;

} // namespace

NativeCamerasPanel::NativeCamerasPanel(AssetInspectorPageContext context, bool touch,
                                       QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_touch(touch)
{
    setObjectName(u"asset-cameras"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    buildHeader(column);

    m_checking = new QWidget(this);
    auto *checking = new QVBoxLayout(m_checking);
    checking->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar(m_checking);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    checking->addWidget(bar);
    checking->addWidget(
        dashcamLabel(m_checking, u"dashcam-checking"_s, u"Checking camera access…"_s));
    column->addWidget(m_checking);

    // A fixed place for the card that renderMessage() replaces, so that a new one lands above the
    // usable part and not at the end of the page.
    m_messageSlot = new QVBoxLayout;
    column->addLayout(m_messageSlot);

    m_usable = new QWidget(this);
    auto *usable = new QVBoxLayout(m_usable);
    usable->setContentsMargins(0, 0, 0, 0);
    usable->setSpacing(8);
    m_legacy = dashcamLabel(
        m_usable, u"dashcam-legacy"_s,
        u"Some older footage may predate this tracker’s current asset assignment."_s, false, true);
    usable->addWidget(m_legacy);
    m_captureForm = new DashcamCaptureForm(m_usable);
    usable->addWidget(m_captureForm);
    // The notice belongs to the previous request, so it goes once the user starts on another.
    connect(m_captureForm, &DashcamCaptureForm::opened, this, [this] {
        m_state.requestNotice.reset();
        render();
    });
    connect(m_captureForm, &DashcamCaptureForm::submitRequested, this,
            [this](const DashcamCaptureDraft &draft) { _submitCapture(draft); });
    m_notice = dashcamLabel(m_usable, u"dashcam-request-notice"_s, {});
    usable->addWidget(m_notice);
    m_refreshBar = new QProgressBar(m_usable);
    m_refreshBar->setRange(0, 0);
    m_refreshBar->setTextVisible(false);
    m_refreshBar->setFixedHeight(2);
    usable->addWidget(m_refreshBar);
    m_requestsView = new DashcamRequestsView(m_usable);
    usable->addWidget(m_requestsView);
    m_libraryView = buildLibraryView();
    usable->addWidget(m_libraryView);
    column->addWidget(m_usable);
    column->addStretch(1);

    m_reveal = new QVariantAnimation(this);
    m_reveal->setDuration(kRevealMilliseconds);
    m_reveal->setEasingCurve(QEasingCurve::OutCubic);
    // The animation runs over a fraction, not over scroll positions, which lets revealStep()
    // follow a target that moves in the meantime.
    m_reveal->setStartValue(0.0);
    m_reveal->setEndValue(1.0);
    connect(m_reveal, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &progress) { revealStep(progress.toDouble()); });

    m_pollTimer = new QTimer(this);
    // One shot: _load() stops the timer and _schedulePoll() starts it again after the answer, so
    // the interval counts from the end of a load and a slow one does not pile up polls behind it.
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(kPoll);
    connect(m_pollTimer, &QTimer::timeout, this, [this] {
        if (_active())
            _load();
    });
    if (m_context.state)
        connect(m_context.state, &AssetInspectorPageState::activeChanged, this,
                [this](bool active) { _activeChanged(active); });
    // Colours are read from the theme when drawn: a new theme redraws.
    new CVThemeDependency(this, [this] { render(); });
    render();
    // The page may be active already, in which case no signal will come to start the first load.
    _activeChanged(_active());
}

NativeCamerasPanel::~NativeCamerasPanel()
{
    m_pollTimer->stop();
    m_state.invalidate();
    // Gives up only the panel's share: a coroutine that holds its own pointer keeps the client
    // alive until it ends.
    m_api.reset();
}

// Puts the tab strip and the plain title in one row with equal stretch. render() shows at most one
// of them, the tabs when the library is usable and the title before that, so the visible one takes
// all the room beside the refresh button.
void NativeCamerasPanel::buildHeader(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    m_navigation = new QScrollArea(this);
    m_navigation->setObjectName(u"dashcam-navigation"_s);
    m_navigation->setFrameShape(QFrame::NoFrame);
    m_navigation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip can still be scrolled when it is wider than the page: _revealNavigation() moves it
    // through the hidden bar.
    m_navigation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_navigation->setWidgetResizable(true);
    // Touch: larger targets for a finger.
    const int tabHeight = m_touch ? 48 : 36;
    m_navigation->setFixedHeight(tabHeight);
    auto *strip = new QWidget;
    auto *tabs = new QHBoxLayout(strip);
    tabs->setContentsMargins(0, 0, 0, 0);
    m_libraryTab = new QPushButton(u"Library"_s, strip);
    m_libraryTab->setObjectName(u"dashcam-tab-library"_s);
    // Has no text yet, because render() writes it with the current number of requests.
    m_requestsTab = new QPushButton(strip);
    m_requestsTab->setObjectName(u"dashcam-tab-requests"_s);
    for (QPushButton *tab : {m_libraryTab, m_requestsTab}) {
        tab->setFixedHeight(tabHeight);
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    connect(m_libraryTab, &QPushButton::clicked, this, [this] { _showRequests(false); });
    connect(m_requestsTab, &QPushButton::clicked, this, [this] { _showRequests(true); });
    m_navigation->setWidget(strip);
    // The strip sits on the page's own surface (setWidget() fills it).
    m_navigation->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    header->addWidget(m_navigation, 1);

    m_title = new QWidget(this);
    auto *title = new QHBoxLayout(m_title);
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(new DashcamIconLabel(u"videocam"_s, 20, m_title));
    title->addWidget(dashcamLabel(m_title, u"dashcam-title"_s, u"Cameras"_s, true), 1);
    header->addWidget(m_title, 1);

    m_refresh
        = new CVIconButton(u"refresh"_s, u"Refresh camera library"_s, QSize(28, 28), 18, this);
    m_refresh->setObjectName(u"dashcam-refresh"_s);
    m_refresh->setColour(QColor(0x8a, 0x90, 0x96));
    connect(m_refresh, &CVIconButton::clicked, this, [this] { _load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);
}

QWidget *NativeCamerasPanel::buildLibraryView()
{
    auto *view = new QWidget(m_usable);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // A plain QBoxLayout, since layoutFilters() turns it from a row into a column on a narrow
    // page.
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    // A field is its caption over its drop-down, which takes the height a
    // finger needs beyond the caption.
    const int fieldHeight = m_touch ? 56 : 48;
    const auto field = [view, fieldHeight](const QString &caption, QComboBox *box) {
        auto *holder = new QWidget(view);
        // Derived from the box's name, so the box must be named before it is passed in:
        // "dashcam-filter-media" gives "dashcam-filter-media-field".
        holder->setObjectName(box->objectName() + u"-field"_s);
        holder->setMinimumHeight(fieldHeight);
        auto *lines = new QVBoxLayout(holder);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(dashcamLabel(holder, {}, caption, false, true));
        box->setMinimumHeight(32);
        box->setSizePolicy(box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        lines->addWidget(box, 1);
        return holder;
    };
    m_mediaFilter = new DashcamFilterBox(view);
    m_mediaFilter->setObjectName(u"dashcam-filter-media"_s);
    // This entry carries no data, which `chosen` reads as no filter. render() selects entries by
    // position, 0 for all, 1 for clips and 2 for photos, so a change of order here needs the same
    // change there. The camera box follows the same pattern with front at 1 and rear at 2.
    m_mediaFilter->addItem(u"All media"_s);
    m_mediaFilter->addItem(u"Clips"_s, int(DashcamMediaType::video));
    m_mediaFilter->addItem(u"Photos"_s, int(DashcamMediaType::photo));
    m_cameraFilter = new DashcamFilterBox(view);
    m_cameraFilter->setObjectName(u"dashcam-filter-camera"_s);
    m_cameraFilter->addItem(u"All cameras"_s);
    m_cameraFilter->addItem(u"Front"_s, int(DashcamSource::front));
    m_cameraFilter->addItem(u"Rear"_s, int(DashcamSource::rear));
    m_filterRow->addWidget(field(u"Media"_s, m_mediaFilter), 1);
    m_filterRow->addWidget(field(u"Camera"_s, m_cameraFilter), 1);
    column->addLayout(m_filterRow);
    const auto chosen = [this] {
        const QVariant type = m_mediaFilter->currentData();
        const QVariant source = m_cameraFilter->currentData();
        _filter(type.isValid() ? std::optional(DashcamMediaType(type.toInt())) : std::nullopt,
                source.isValid() ? std::optional(DashcamSource(source.toInt())) : std::nullopt);
    };
    // activated() comes only from the user's choice and not from setCurrentIndex(), so render()
    // can set the boxes without starting another load.
    connect(m_mediaFilter, &QComboBox::activated, this, chosen);
    connect(m_cameraFilter, &QComboBox::activated, this, chosen);

    m_heading = dashcamLabel(view, u"dashcam-library-heading"_s, u"Capture library"_s, true);
    column->addWidget(m_heading);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    m_emptySlot = new QVBoxLayout;
    column->addLayout(m_emptySlot);

    m_pager = new QWidget(view);
    auto *pager = new QHBoxLayout(m_pager);
    pager->setContentsMargins(0, 0, 0, 0);
    m_pageLabel = dashcamLabel(m_pager, u"dashcam-page"_s, {});
    pager->addWidget(m_pageLabel, 1);
    m_previous = new QPushButton(u"Previous"_s, m_pager);
    m_previous->setObjectName(u"dashcam-previous"_s);
    m_next = new QPushButton(u"Next"_s, m_pager);
    m_next->setObjectName(u"dashcam-next"_s);
    pager->addWidget(m_previous);
    pager->addWidget(m_next);
    connect(m_previous, &QPushButton::clicked, this, [this] { _page(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { _page(true); });
    column->addWidget(m_pager);
    return view;
}

// A panel without a page state counts as inactive, so it neither loads nor shows anything.
bool NativeCamerasPanel::_active() const
{
    return m_context.state && m_context.state->active();
}

bool NativeCamerasPanel::_current(DashcamPanelState::LoadTicket ticket) const
{
    return _active() && m_state.current(ticket);
}

void NativeCamerasPanel::_activeChanged(bool active)
{
    // A repeated signal must not start a second load, nor reset the form again.
    if (active == m_wasActive)
        return;
    m_wasActive = active;
    if (!active) {
        // Abandons what is under way and drops the client, so that coming back reads the session
        // again.
        _invalidate();
        render();
        return;
    }
    render();
    _load();
}

// Takes over a new context, and starts again only when the API, the user or the asset's identity
// differs. Other changes in the asset are just stored, and the next load uses them, so an open row
// or a half-filled form is not disturbed by them.
void NativeCamerasPanel::setContext(AssetInspectorPageContext context)
{
    const bool same = context.api == m_context.api
        && context.expectedWebsiteUserId == m_context.expectedWebsiteUserId
        && context.asset.id() == m_context.asset.id()
        && context.asset.clientId() == m_context.asset.clientId();
    // The constructor connected to this object's activeChanged(). One taken from the new context
    // would be read by _active(), but its changes would not be heard.
    AssetInspectorPageState *state = m_context.state;
    m_context = std::move(context);
    m_context.state = state;
    if (same)
        return;
    _invalidate();
    // Applies the filters already chosen once more, so that the user's choice carries over to the
    // new asset.
    m_state.filter(m_state.filters().mediaType, m_state.filters().source);
    render();
    // Returns at once on an inactive page; _activeChanged() loads when the page is opened.
    _load();
}

// Ends what belongs to the current asset and visit. Running coroutines are not cancelled; they
// find their ticket or generation outdated when they resume. It does not redraw the panel, so each
// caller goes on to render().
void NativeCamerasPanel::_invalidate()
{
    m_state.invalidate();
    m_pollTimer->stop();
    m_reveal->stop();
    m_api.reset();
    m_captureForm->reset();
}

// Returns the API client for the source generation `source`, made on first use and kept in m_api
// for later loads, submissions and previews. Making one takes up to two waits, for the session and
// for the user's id, and the panel may move on during either. It then throws, so the caller gets a
// valid client or an exception and has no null to handle.
QCoro::Task<std::shared_ptr<NativeDashcamApi>> NativeCamerasPanel::_source(quint64 source)
{
    if (m_api) {
        // A copy: returning the member itself would move it out.
        std::shared_ptr<NativeDashcamApi> held = m_api;
        co_return held;
    }
    QPointer<NativeCamerasPanel> self(this);
    // Guarded, because the API object may be deleted during a wait; it is tested again before each
    // later use.
    QPointer<LiveMapApi> api = m_context.api;
    if (!api)
        throw LiveMapException(u"Camera review is no longer active."_s);
    const QString session = co_await api->readSession();
    if (session.isEmpty())
        throw LiveMapException(u"Sign in again to review camera footage."_s,
                               {.sessionExpired = true});
    if (!self || !api)
        throw LiveMapException(u"Camera review is no longer active."_s);
    std::optional<QString> user = m_context.expectedWebsiteUserId;
    // The context may leave the user open; the client is then made for the profile the session
    // belongs to.
    if (!user) {
        const qint64 own = co_await fetchOwnProfileId(*api);
        user = QString::number(own);
    }
    // The last check before m_api is set. A client stored for an earlier generation would be
    // handed to the next asset's loads, as the shortcut at the top does not compare generations.
    if (!self || !_active() || m_state.sourceGeneration() != source || !api)
        throw LiveMapException(u"Camera review is no longer active."_s);
    // Handed to the client so that it can ask for itself whether its results are still wanted. The
    // guarded pointer keeps the question valid after the panel is deleted.
    const auto isActive = [self, source] {
        return self && self->_active() && self->m_state.sourceGeneration() == source;
    };
    m_api = std::make_shared<NativeDashcamApi>(*api, session, *user, isActive);
    std::shared_ptr<NativeDashcamApi> made = m_api;
    co_return made;
}

// Fetches the page of the library that the state points at, then shows it or an error card. The
// timer, the refresh and "Try again" buttons, the filters, the pager and a new context all come
// through here. The ticket taken at the start decides after each wait whether the result still
// counts.
QCoro::Task<> NativeCamerasPanel::_load()
{
    if (!_active() || !m_context.api)
        co_return;
    QPointer<NativeCamerasPanel> self(this);
    m_pollTimer->stop();
    const DashcamPanelState::LoadTicket ticket = m_state.beginLoad();
    render();
    // Copied before the first wait: the context, the page and the filters may change during it,
    // and the request must match the ticket it was started with.
    const LiveMapAsset asset = m_context.asset;
    const std::optional<QString> cursor = m_state.cursor();
    const DashcamFilters filters = m_state.filters();
    std::optional<DashcamLibrary> library;
    std::exception_ptr failure;
    try {
        // The ticket's second part is the source generation, which _source() compares before it
        // keeps a new client.
        std::shared_ptr<NativeDashcamApi> api = co_await _source(ticket.second);
        if (!self || !_current(ticket))
            co_return;
        library = co_await api->fetch(asset, cursor, filters);
    } catch (...) {
        // Only kept here, so that the check below comes first and an abandoned load reports no
        // error.
        failure = std::current_exception();
    }
    if (!self || !_current(ticket))
        co_return;
    if (!failure) {
        m_state.applyLibrary(*library);
        render();
        _revealNavigation();
        _schedulePoll();
        co_return;
    }
    // Stays in place for exceptions of other types, whose text is not shown to the user.
    QString message = u"Camera footage could not load. Please try again."_s;
    bool expiredCursor = false;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        if (m_context.onError)
            m_context.onError(error);
        message = error.message();
        // A 400 answer is taken to mean that the page's cursor no longer holds, and applyFailure()
        // is told so.
        expiredCursor = error.statusCode() == 400;
    } catch (const AppException &error) {
        message = error.message();
    } catch (...) { }
    // onError() may have closed the page or deleted the panel, so both are checked again before
    // the state is written.
    if (!self || !_current(ticket))
        co_return;
    // No poll follows: the timer was stopped at the start of the load, so a failure does not by
    // itself lead to another attempt.
    m_state.applyFailure(message, expiredCursor);
    render();
}

// Begins a full interval anew, whatever was left of the last one. An inactive page or a library
// that is not usable is not polled.
void NativeCamerasPanel::_schedulePoll()
{
    m_pollTimer->stop();
    if (_active() && m_state.usable())
        m_pollTimer->start();
}

// Scrolls the tab strip to the selected tab: to its right end for requests, to its left end for
// the library.
void NativeCamerasPanel::_revealNavigation()
{
    const quint64 source = m_state.sourceGeneration();
    // Waits for the next pass of the event loop, since the strip may just have been shown and its
    // scroll range is known only after layout. With `this` as context, the call is dropped if the
    // panel is deleted first.
    QTimer::singleShot(0, this, [this, source] {
        if (!_active() || m_state.sourceGeneration() != source || !m_navigation->isVisible())
            return;
        QScrollBar *bar = m_navigation->horizontalScrollBar();
        bar->setValue(m_state.requestsShown() ? bar->maximum() : bar->minimum());
    });
}

void NativeCamerasPanel::_filter(std::optional<DashcamMediaType> mediaType,
                                 std::optional<DashcamSource> source)
{
    // The state changes before _load(), which reads the cursor and the filters from it; the same
    // order holds in _page().
    m_state.filter(mediaType, source);
    render();
    _load();
}

void NativeCamerasPanel::_page(bool forward)
{
    m_state.page(forward);
    render();
    _load();
}

// Needs no load, because both tabs are drawn from the library already held.
void NativeCamerasPanel::_showRequests(bool requests)
{
    m_state.showRequests(requests);
    render();
    _revealNavigation();
}

void NativeCamerasPanel::_toggleMedia(const QString &mediaId)
{
    const bool open = m_state.toggle(mediaId);
    // The expanded item matters to the rows alone, so a full render() is not needed.
    renderRows();
    if (!open)
        return;
    const quint64 source = m_state.sourceGeneration();
    // The opened row gets its place only when the layout has run. By then it may have been closed,
    // replaced or removed, so the id is captured and the row looked up again.
    QTimer::singleShot(0, this, [this, source, mediaId] {
        if (!_active() || m_state.sourceGeneration() != source
            || m_state.expandedMediaId() != mediaId)
            return;
        if (DashcamLibraryRow *row = m_rowsById.value(mediaId))
            revealRow(row);
    });
}

// Looks up the chain of parents for the nearest scroll area, which belongs to the page around this
// panel, and animates its bar. Without one there is nothing to scroll.
void NativeCamerasPanel::revealRow(QWidget *row)
{
    QScrollArea *scroll = nullptr;
    for (QWidget *up = parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    if (!scroll || !scroll->widget())
        return;
    // A second row opened during a run starts over from where the page stands now, not from the
    // first run's start.
    m_reveal->stop();
    m_revealScroll = scroll;
    m_revealRow = row;
    m_revealFrom = scroll->verticalScrollBar()->value();
    m_reveal->start();
}

void NativeCamerasPanel::revealStep(double progress)
{
    if (!m_revealScroll || !m_revealScroll->widget() || !m_revealRow) {
        m_reveal->stop();
        return;
    }
    // The opened preview may still be growing the page: aim at where the
    // row is now.
    QScrollBar *bar = m_revealScroll->verticalScrollBar();
    const int top = m_revealRow->mapTo(m_revealScroll->widget(), QPoint(0, 0)).y();
    // A row near the end of the page cannot reach the top, so the target is limited to what the
    // bar allows.
    const int target = std::clamp(top, bar->minimum(), bar->maximum());
    // Starting from 100 with the row at 500, a progress of 0.5 gives 300. If the row has moved to
    // 600 by then, the same progress gives 350, and the last step still lands on it.
    bar->setValue(m_revealFrom + int(std::lround((target - m_revealFrom) * progress)));
}

// Emits showLocation() only after the client has confirmed its context, and only if the same row
// is still open. A LiveMapException goes to _mediaError(), other failures end without a message.
// The item is taken by value because the caller's copy may be gone after the wait.
QCoro::Task<> NativeCamerasPanel::_showLocation(DashcamMedia media)
{
    if (!media.latitude || !media.longitude)
        co_return;
    QPointer<NativeCamerasPanel> self(this);
    const quint64 source = m_state.sourceGeneration();
    // A pointer of its own keeps the client alive through the wait, even if _invalidate() drops
    // m_api.
    std::shared_ptr<NativeDashcamApi> api = m_api;
    try {
        if (api)
            co_await api->verifyContext();
    } catch (const LiveMapException &error) {
        if (self && _active() && m_state.sourceGeneration() == source)
            _mediaError(error);
        co_return;
    } catch (...) {
        co_return;
    }
    if (!self || !_active() || m_state.sourceGeneration() != source
        || m_state.expandedMediaId() != media.id)
        co_return;
    Q_EMIT showLocation(*media.latitude, *media.longitude);
}

// Puts the whole panel into its error state when a preview or a location check fails, instead of
// marking the one row.
void NativeCamerasPanel::_mediaError(const LiveMapException &error)
{
    // onError() is the owner's code and may delete the panel, so no member is touched after it
    // without this check.
    QPointer<NativeCamerasPanel> self(this);
    if (m_context.onError)
        m_context.onError(error);
    if (!self || !_active())
        return;
    _invalidate();
    // Comes after _invalidate(), so that the reset cannot take the new message with it.
    m_state.applyFailure(error.message(), false);
    render();
}

// Sends one capture request and shows its outcome. A draft is ignored while another is being sent,
// or when the library held does not allow requests. The result is applied only if the panel still
// shows the same source generation.
QCoro::Task<> NativeCamerasPanel::_submitCapture(DashcamCaptureDraft draft)
{
    if (!_active() || m_captureForm->submitting() || !m_state.library()
        || !m_state.library()->capabilities.canRequest)
        co_return;
    QPointer<NativeCamerasPanel> self(this);
    const quint64 source = m_state.sourceGeneration();
    m_captureForm->setSubmitting(true);
    // Polling rests during the submission; the accepted and refused outcomes start it again.
    m_pollTimer->stop();
    m_state.beginSubmission();
    render();
    const auto current = [self, source] {
        return self && self->_active() && self->m_state.sourceGeneration() == source;
    };
    // The hooks hold the panel through a guarded pointer, since the submission may outlast it.
    DashcamCaptureHooks hooks {
        .client = [self, source, current]() -> QCoro::Task<std::shared_ptr<NativeDashcamApi>> {
            if (!current())
                throw LiveMapException(u"Camera review is no longer active."_s);
            // The lambda only passes on the task of _source() and is no coroutine itself, so
            // nothing depends on its captures during the wait.
            return self->_source(source);
        },
        .current = current,
        .onError =
            [self](const LiveMapException &error) {
                if (self && self->m_context.onError)
                    self->m_context.onError(error);
            },
    };
    const DashcamCaptureOutcome outcome
        = co_await submitDashcamCapture(std::move(hooks), m_context.asset, std::move(draft));
    if (!current())
        co_return;
    switch (outcome.kind) {
    case DashcamCaptureOutcome::Kind::dropped:
        co_return;
    case DashcamCaptureOutcome::Kind::accepted:
        // render() hands these to dashcamRequests() together with the library, so the new request
        // can be listed without waiting for the next load.
        m_state.submittedRequests.insert(outcome.request->id, *outcome.request);
        m_captureForm->finishSubmission();
        m_state.showRequests(true);
        m_state.requestNotice = outcome.message;
        render();
        _revealNavigation();
        _schedulePoll();
        co_return;
    case DashcamCaptureOutcome::Kind::withdrawn:
        // Treated like a media error: the panel shows the message in place of the library, and the
        // dropped client is made anew by the next load.
        _invalidate();
        m_state.applyFailure(outcome.message, false);
        render();
        co_return;
    case DashcamCaptureOutcome::Kind::refused:
        // The library stays as it is and only the form shows the message, so the user can correct
        // the draft and send it again.
        m_captureForm->failSubmission(outcome.message);
        render();
        _schedulePoll();
        co_return;
    }
}

// Gives a viewer the panel's client, but only while the panel is active and still at the
// generation the viewer was made for. Otherwise it throws, so a viewer left over from one asset
// cannot fetch through the client of the next.
std::shared_ptr<NativeDashcamApi>
NativeCamerasPanel::clientOf(const QPointer<NativeCamerasPanel> &panel, quint64 source)
{
    if (!panel || !panel->_active() || panel->m_state.sourceGeneration() != source || !panel->m_api)
        throw LiveMapException(u"This camera preview is no longer visible."_s);
    return panel->m_api;
}

// Static, with its arguments by value, because the download may outlast both the panel and the
// viewer. The panel is used only before the wait, to get the client; after that the coroutine
// works on its own copies.
QCoro::Task<DashcamMediaFile> NativeCamerasPanel::downloadFor(QPointer<NativeCamerasPanel> panel,
                                                              quint64 source, LiveMapAsset asset,
                                                              DashcamMedia media)
{
    std::shared_ptr<NativeDashcamApi> api = clientOf(panel, source);
    DashcamMediaFile file = co_await api->downloadMedia(asset, media);
    co_return file;
}

QCoro::Task<void> NativeCamerasPanel::verifyFor(QPointer<NativeCamerasPanel> panel, quint64 source)
{
    std::shared_ptr<NativeDashcamApi> api = clientOf(panel, source);
    co_await api->verifyContext();
}

QWidget *NativeCamerasPanel::message(const QString &icon, const QString &title, const QString &body,
                                     bool retry, QWidget *parent)
{
    QPushButton *again = nullptr;
    if (retry) {
        // Made without a parent and handed to the card below; it stays null when there is nothing
        // to retry.
        again = new QPushButton(inspectorSymbol(u"refresh"_s, CV::ink(this)), u"Try again"_s);
        again->setObjectName(u"dashcam-try-again"_s);
        again->setFlat(true);
        connect(again, &QPushButton::clicked, this, [this] { _load(); });
    }
    return dashcamMessageCard(icon, title, body, again, parent);
}

// Replaces the message card by the one that fits the state, or by none while the page is inactive,
// loading or has nothing to report. The order of the cases decides between reasons that hold at
// once: an error comes first, and a missing camera named by its code comes before restricted
// access. An asset with neither support nor preview rights therefore reads "No supported camera"
// for "no_supported_camera", but "restricted" for another reason.
void NativeCamerasPanel::renderMessage()
{
    // Later: its "Try again" may be the button being clicked.
    if (m_message) {
        // Hidden at once, since deleteLater() leaves it in the layout until the event loop runs
        // again, where it would show beside its successor.
        m_message->hide();
        m_message->deleteLater();
        m_message = nullptr;
    }
    const bool active = _active();
    const std::optional<DashcamLibrary> &library = m_state.library();
    if (!active || m_state.loading())
        return;
    if (m_state.error()) {
        m_message = message(u"cloud_off"_s, u"Camera library unavailable"_s, *m_state.error(), true,
                            this);
    } else if (library && !library->capabilities.supported
               && library->capabilities.reason == u"no_supported_camera") {
        m_message = message(u"videocam_off"_s, u"No supported camera on this asset"_s, kTeltonika,
                            false, this);
    } else if (library && !library->capabilities.previewAllowed) {
        const QString &reason = library->capabilities.reason;
        // "restricted" is a code and not a sentence for the user; other reasons are shown as they
        // came.
        const bool plain = reason.isEmpty() || reason == u"restricted";
        m_message
            = message(u"lock"_s, u"Camera access is restricted"_s,
                      plain ? u"You do not have access to camera media for this asset."_s : reason,
                      false, this);
    } else if (library && !library->capabilities.supported) {
        const QString &reason = library->capabilities.reason;
        m_message = message(u"videocam_off"_s, u"No supported camera on this asset"_s,
                            reason.isEmpty() ? kTeltonika : reason, false, this);
    }
    if (m_message)
        m_messageSlot->addWidget(m_message);
}

// Matches the row widgets to the library by media id. With rows A, B and C and a library of B and
// D, A and C are deleted, B keeps its widget and D gets a new one. Keeping widgets means that a
// poll does not rebuild a row the user has open.
void NativeCamerasPanel::renderRows()
{
    const bool active = _active();
    const bool shown = active && m_state.usable() && !m_state.requestsShown();
    QList<DashcamMedia> media;
    // When the library is not shown the list stays empty, so the loop below removes all rows
    // together with their viewers.
    if (shown)
        media = m_state.library()->media;
    QSet<QString> listed;
    for (const DashcamMedia &item : std::as_const(media))
        listed.insert(item.id);
    for (auto it = m_rowsById.begin(); it != m_rowsById.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_rowsById.erase(it);
    }
    const QString assetId = m_context.asset.id();
    for (qsizetype index = 0; index < media.size(); ++index) {
        const DashcamMedia &item = media.at(index);
        DashcamLibraryRow *row = m_rowsById.value(item.id);
        if (!row) {
            // Copied for the lambdas, because `item` refers into a list that ends with this
            // function.
            const QString id = item.id;
            DashcamLibraryRow::Actions actions;
            actions.toggle = [this, id] { _toggleMedia(id); };
            actions.showLocation = [this, id] {
                // Looked up on the click, so that the location comes from the row's present item
                // and not from the one it was created with.
                if (DashcamLibraryRow *open = m_rowsById.value(id))
                    _showLocation(open->media());
            };
            actions.makeViewer = [this, assetId](const DashcamMedia &shownMedia) {
                // Read when the viewer is made and not when the row is, which ties its downloads
                // and checks to the period in which it was opened.
                QPointer<NativeCamerasPanel> self(this);
                const quint64 source = m_state.sourceGeneration();
                const LiveMapAsset asset = m_context.asset;
                const auto download = [self, source, asset, shownMedia]() {
                    return downloadFor(self, source, asset, shownMedia);
                };
                const auto verify = [self, source]() { return verifyFor(self, source); };
                return new DashcamMediaViewer(assetId, shownMedia, download, verify,
                                              [self](const LiveMapException &error) {
                                                  if (self)
                                                      self->_mediaError(error);
                                              });
            };
            row = new DashcamLibraryRow(item, std::move(actions), m_libraryView);
            m_rowsById.insert(item.id, row);
        }
        // Inserting a row that is already in the layout moves it, so kept rows follow a changed
        // order too.
        m_rows->insertWidget(int(index), row);
        row->update(item, m_state.expandedMediaId() == item.id, active);
    }
}

void NativeCamerasPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFilters();
}

// Puts the two filters side by side when both fit, else one above the other. At a text scale of 1
// that takes a width of 2 * (96 + 20) + 8 = 240, at 1.5 it takes 336; the 8 is the gap between
// them.
void NativeCamerasPanel::layoutFilters()
{
    const double textScale = CV::textScale(font());
    const bool sideBySide = width() >= 2 * (96 * textScale + 20) + 8;
    m_filterRow->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_filterRow->setSpacing(sideBySide ? 8 : 12);
}

// Writes the whole state into the widgets. It starts no load, so a handler can call it after any
// change. Polls and theme changes come through here too, hence it has to give the same picture
// whenever the state is the same.
void NativeCamerasPanel::render()
{
    const bool active = _active();
    // The code below reads through `library` only where `usable` holds, and so relies on a usable
    // state having a library.
    const bool usable = active && m_state.usable();
    // An inactive page shows nothing at all.
    m_navigation->setVisible(usable);
    m_title->setVisible(active && !usable);
    m_refresh->setVisible(active);
    const QList<DashcamCaptureRequest> requests
        = dashcamRequests(m_state.library(), m_state.submittedRequests);
    m_requestsTab->setText(u"Requests ("_s + QString::number(requests.size()) + u")"_s);
    const QColor accent = CV::accent(this);
    const QColor muted = CV::muted(this);
    const auto styleTab = [&](QPushButton *tab, bool selected) {
        // Both tabs have a border of the same width, transparent when not selected, so the text
        // does not shift on a change of tab.
        tab->setStyleSheet(
            u"QPushButton { border: none; border-bottom: 2px solid %1; padding: 4px 8px;"
            " color: %2; font-weight: %3; }"_s.arg(selected ? accent.name() : u"transparent"_s,
                                                   selected ? CV::ink(this).name() : muted.name(),
                                                   selected ? u"600"_s : u"400"_s));
    };
    styleTab(m_libraryTab, !m_state.requestsShown());
    styleTab(m_requestsTab, m_state.requestsShown());
    // A load under way blocks the button, so that repeated clicks do not start further ones.
    m_refresh->setEnabled(!m_state.loading() && !m_state.refreshing());
    // Loading hides the content behind this indicator, while a refresh keeps it in view and adds
    // only the thin bar.
    m_checking->setVisible(active && m_state.loading());
    renderMessage();

    // After an error the content gives way to the message card, even if an earlier library is
    // still held.
    m_usable->setVisible(usable && !m_state.error());
    const std::optional<DashcamLibrary> &library = m_state.library();
    m_legacy->setVisible(usable && library->legacyMedia);
    m_legacy->setStyleSheet(u"color: %1;"_s.arg(muted.name()));
    m_captureForm->setLibrary(usable ? library : std::nullopt, m_state.filters().source);
    m_notice->setVisible(usable && m_state.requestNotice.has_value());
    m_notice->setText(m_state.requestNotice.value_or(QString()));
    m_notice->setStyleSheet(u"color: %1;"_s.arg(accent.name()));
    m_refreshBar->setVisible(usable && m_state.refreshing());
    m_requestsView->setVisible(usable && m_state.requestsShown());
    m_requestsView->setRequests(requests);
    m_libraryView->setVisible(usable && !m_state.requestsShown());

    const DashcamFilters &filters = m_state.filters();
    m_mediaFilter->setCurrentIndex(!filters.mediaType                                  ? 0
                                       : *filters.mediaType == DashcamMediaType::video ? 1
                                                                                       : 2);
    m_cameraFilter->setCurrentIndex(!filters.source                               ? 0
                                        : *filters.source == DashcamSource::front ? 1
                                                                                  : 2);
    // Repeated here because a redraw may follow a change of font, which alters the width the
    // filters need without any resize.
    layoutFilters();
    const bool hasItems = usable && !library->media.isEmpty();
    m_heading->setVisible(hasItems);
    // Has no "Try again" button whose click could be running this code, so it can go at once,
    // unlike the card in renderMessage().
    delete m_emptyCard;
    if (usable && !hasItems) {
        // An empty result under a filter says little about the asset, so the text then suggests
        // changing the filter instead.
        const bool filtered = filters.mediaType || filters.source;
        m_emptyCard = message(u"video_library"_s, u"No captures found"_s,
                              filtered ? u"Try another camera or media type."_s
                                       : u"Clips and photos will appear here when they have been "
                                         "received from this asset."_s,
                              false, m_libraryView);
        m_emptySlot->addWidget(m_emptyCard);
    }
    renderRows();
    m_pager->setVisible(usable && m_state.pagerShown());
    m_pageLabel->setText(u"Page "_s + QString::number(m_state.pageNumber()));
    m_previous->setEnabled(m_state.canGoBack());
    m_next->setEnabled(m_state.canGoForward());
}
