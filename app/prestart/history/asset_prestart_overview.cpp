/*
 * Frames the start of an asset's pre-start with a recent-issues card and a history button, and
 * supplies the history pages with data. The card and the loaders given to those pages get their
 * client from historySource(), which makes it on first need and keeps it. Two members tie this
 * together: raising m_generation turns replies in flight stale, and replacing m_source drops the
 * kept client. Coroutines hold a QPointer because the widget can be destroyed while they wait.
 */
#include "app/prestart/history/asset_prestart_overview.h"

#include "app/prestart/cache/prestart_log.h"

#include "app/desktop/app_lifecycle.h"
#include "app/desktop/macos_app_bar.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/history/asset_prestart_history_screens.h"
#include "app/prestart/history/history_layout.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/notifier.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *lineLabel(PrestartTextRole role, const QString &text, int weight = 0)
{
    return prestartLabel(role, text, nullptr, weight);
}

// Carries the very text the user is to read. It is stored as UTF-8 and decoded again where it is
// shown.
struct HistoryUnavailable : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

QString failureText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppException *>(&error))
        return appError->message();
    // The texts above contain a curly apostrophe, which takes three bytes in UTF-8, so a Latin-1
    // decoding would garble them.
    return QString::fromUtf8(error.what());
}

} // namespace

AssetPrestartOverview::AssetPrestartOverview(AssetPrestartOverviewInputs inputs, QWidget *body,
                                             QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_source(std::make_shared<std::optional<AssetHistorySource>>())
{
    setObjectName(QStringLiteral("asset-prestart-overview"));
    new CVPaletteRebuild(this, [this] { rebuildSummary(); });
    auto *bar = new MacosAppBar(m_inputs.asset.reference);
    stylePrestartAppBar(bar);
    auto *history = new CVIconButton(QStringLiteral("history"),
                                     QStringLiteral("Asset pre-start history"), QSize(36, 36), 20);
    history->setObjectName(QStringLiteral("asset-prestart-history"));
    history->setColour(Qt::white);
    connect(history, &QAbstractButton::clicked, this, [this] { openHistory(); });
    m_historyButton = history;
    bar->setActions({history});

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *summary = new QWidget;
    m_summary = new QVBoxLayout(summary);
    m_summary->setContentsMargins(14, 10, 14, 0);
    column->addWidget(summary);
    // The stretch of 1 gives the body all the spare height, so the summary takes only what its
    // contents need.
    column->addWidget(body, 1);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new PrestartScaffold(page, bar, std::nullopt, m_inputs.bottom));

    // Access may have been lost while the app was in the background. accessChanged() does nothing
    // unless isCurrent answers false, so an ordinary resume leaves the page alone.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this, [this](bool resumed) {
        if (resumed)
            accessChanged();
    });
    if (m_inputs.accessChanges)
        m_inputs.accessChanges->addListener(this, [this] { accessChanged(); });
    // loadRecent() tests only showRecentIssues. Without the historyAllowed test here, a page with
    // no right to history would open with an error row, since createSource refuses such a request.
    if (m_inputs.historyAllowed && m_inputs.showRecentIssues)
        loadRecent();
}

AssetPrestartOverview::~AssetPrestartOverview()
{
    // A client can still hold an isCurrent closure with the old number. Raising it makes that
    // closure answer false even before its QPointer is cleared.
    ++m_generation;
}

// True while no newer load or access change has raised the number and the owner has not answered
// false. With no isCurrent callback the number alone decides.
bool AssetPrestartOverview::current(int generation) const
{
    return generation == m_generation && !(m_inputs.isCurrent && m_inputs.isCurrent() == false);
}

// Returns the kept client or makes one. Calls that overlap while the box is still empty each make
// their own, and the last to finish is the one kept.
QCoro::Task<AssetHistorySource> AssetPrestartOverview::historySource()
{
    if (*m_source) {
        // A copy: co_return of a member's value would move it away.
        const AssetHistorySource kept = **m_source;
        co_return kept;
    }
    const QPointer<AssetPrestartOverview> self(this);
    // Holding the box itself shows after the wait whether it was replaced. If it was, the new
    // client still goes to this caller but is not kept, so a client made under old access cannot
    // enter the new box.
    const std::shared_ptr<std::optional<AssetHistorySource>> kept = m_source;
    AssetHistorySource source = co_await createSource(self, m_generation);
    if (self && kept == self->m_source)
        *kept = source;
    co_return source;
}

// Refuses with kNoClient when there is no factory or no permission, and with kSignInAgain when no
// usable person is known. Either way the exception surfaces in whichever co_await asked for the
// client.
QCoro::Task<AssetHistorySource>
AssetPrestartOverview::createSource(QPointer<AssetPrestartOverview> self, int generation)
{
    if (!self || !self->current(generation) || !self->m_inputs.historySource
        || !self->m_inputs.historyAllowed)
        throw HistoryUnavailable(kNoClient.toStdString());
    // An id from the owner wins over the cache's account. With no personId and a cached
    // websiteUserId of 42 the factory gets 42; an id of 0 or below is refused.
    std::optional<qint64> person = self->m_inputs.personId;
    if (!person && self->m_inputs.cache) {
        const std::optional<SyncMetaRow> meta = self->m_inputs.cache->meta();
        person = meta ? meta->websiteUserId : std::nullopt;
    }
    if (!self->current(generation) || !person || *person <= 0)
        throw HistoryUnavailable(kSignInAgain.toStdString());
    // Copied into the coroutine frame: the widget, and m_inputs with it, may go while the
    // factory's task is suspended, and a lambda coroutine reads its captures from the function
    // object.
    const auto factory = self->m_inputs.historySource;
    const qint64 assetId = self->m_inputs.asset.id;
    std::function<bool()> isCurrent
        = [self, generation] { return self && self->current(generation); };
    co_return co_await factory(assetId, *person, std::move(isCurrent));
}

void AssetPrestartOverview::setHistoryAccess(bool allowed, bool showRecentIssues,
                                             std::optional<qint64> personId)
{
    // Repeating the same values is a no-op, so the owner may call this freely without losing the
    // card or restarting a load.
    if (allowed == m_inputs.historyAllowed && showRecentIssues == m_inputs.showRecentIssues
        && personId == m_inputs.personId)
        return;
    m_inputs.historyAllowed = allowed;
    m_inputs.showRecentIssues = showRecentIssues;
    m_inputs.personId = personId;
    // Needed even though loadRecent() raises the number again: in the other branch, this is what
    // stops an earlier load from filling the summary.
    ++m_generation;
    m_source = std::make_shared<std::optional<AssetHistorySource>>();
    m_recent.reset();
    m_error.reset();
    m_loading = false;
    if (allowed && showRecentIssues)
        loadRecent();
    else
        rebuildSummary();
}

// Starts the card's load over, both at first and from Retry. A kept client's isCurrent closure is
// bound to the generation it was made under, so raising the number makes that client stale and the
// box has to be replaced along with it.
void AssetPrestartOverview::loadRecent()
{
    if (!m_inputs.showRecentIssues)
        return;
    const int generation = ++m_generation;
    m_source = std::make_shared<std::optional<AssetHistorySource>>();
    m_recent.reset();
    m_error.reset();
    m_loading = true;
    rebuildSummary();
    loadRecentWith(this, generation);
}

QCoro::Task<> AssetPrestartOverview::loadRecentWith(QPointer<AssetPrestartOverview> self,
                                                    int generation)
{
    QJsonObject page;
    bool failed = false;
    try {
        const AssetHistorySource source = co_await self->historySource();
        if (!self)
            co_return;
        // One row is enough, because only the reply's recent_issues object is read and not the
        // rows. The local source keeps the loader alive during the wait.
        page = co_await source.list(1, std::nullopt);
    } catch (const std::exception &error) {
        debugPrint(lcPrestart(),
                   QStringLiteral("[CV-PRESTART] recent pre-start history "
                                  "unavailable: ")
                       + failureText(error));
        // Only noted here. The failure may belong to an older load, so nothing is written to the
        // widget before the test below.
        failed = true;
    }
    // A stale load leaves m_loading as it is, because that flag now belongs to whatever raised the
    // number.
    if (!self || !self->current(generation))
        co_return;
    // A reply without a recent_issues object is not a failure: m_recent stays empty and the
    // summary shows nothing.
    if (failed)
        self->m_error = QStringLiteral("Recent pre-start history unavailable");
    else if (page.value(u"recent_issues").isObject())
        self->m_recent = page.value(u"recent_issues").toObject();
    self->m_loading = false;
    self->rebuildSummary();
}

// Draws one of three states: the issues card, a line for loading or failure, or nothing at all.
void AssetPrestartOverview::rebuildSummary()
{
    // Cleared before the layout is emptied, so issuesCard() does not hand out a card that is on
    // its way out.
    m_issues = nullptr;
    clearHistoryLayout(m_summary);
    if (!m_inputs.showRecentIssues)
        return;
    // Missing or mistyped values become an empty object and 0, which rule the card out. A count of
    // 3 with a latest record gives "3 recent pre-starts reported issues" and "View latest
    // answers".
    const QJsonObject latest = m_recent ? m_recent->value(u"latest").toObject() : QJsonObject();
    const qint64 count = m_recent ? m_recent->value(u"count").toInteger() : 0;
    if (!latest.isEmpty() && count >= 1) {
        auto *body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(
            new CVIconView(QStringLiteral("warning"), historyToneColour(HistoryTone::defect), 24),
            0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel *title = lineLabel(&CV::body,
                                  count == 1 ? QStringLiteral("A recent pre-start reported issues")
                                             : QString::number(count)
                                          + QStringLiteral(" recent pre-starts reported issues"),
                                  700);
        column->addWidget(title);
        column->addWidget(lineLabel(
            &CV::small,
            (count == 1 ? QStringLiteral("View answers") : QStringLiteral("View latest answers"))
                + QStringLiteral(" · ") + latest.value(u"operator_name").toString()));
        column->addWidget(
            lineLabel(&CV::small, recentIssueTimeText(latest.value(u"start_datetime").toString())));
        row->addLayout(column, 1);
        row->addWidget(new CVIconView(QStringLiteral("chevron_right"), CV::muted(this), 20));
        m_issues = new CVCard(body, this);
        m_issues->setObjectName(QStringLiteral("asset-prestart-issues-banner"));
        // Without a readable id the card is still shown, but a tap does nothing; passing the empty
        // id on would open the whole list instead.
        const std::optional<qint64> id = historyRowId(latest.value(u"id"));
        m_issues->setOnTap([this, id] {
            if (!m_opening && id)
                openHistory(id);
        });
        m_summary->addWidget(m_issues);
        return;
    }
    if (!m_loading && !m_error)
        return;
    auto *row = new QHBoxLayout;
    row->addWidget(
        lineLabel(&CV::small, m_loading ? QStringLiteral("Checking recent pre-starts…") : *m_error),
        1);
    if (!m_loading) {
        auto *retry = new CVButton(QStringLiteral("Retry"), [this] { loadRecent(); });
        retry->setObjectName(QStringLiteral("asset-prestart-issues-retry"));
        retry->setQuiet(true);
        row->addWidget(retry);
    }
    m_summary->addLayout(row);
}

// Opens one page at a time. m_opening stays set until that page has closed, so a second tap on the
// card or button is ignored.
void AssetPrestartOverview::openHistory(std::optional<qint64> historyId)
{
    if (m_opening || (m_inputs.isCurrent && m_inputs.isCurrent() == false))
        return;
    openHistoryWith(this, historyId);
}

QCoro::Task<> AssetPrestartOverview::openHistoryWith(QPointer<AssetPrestartOverview> self,
                                                     std::optional<qint64> historyId)
{
    // self needs no test here: a QCoro task runs at once up to its first suspension, while the
    // calling widget is still alive.
    self->m_opening = true;
    self->m_historyButton->setEnabled(false);
    // Each loader asks for the shared client when it runs, so a failure to
    // make it reaches the page as that page's failure.
    AssetPageLoader list = [self](int limit, std::optional<QString> cursor) {
        return listVia(self, limit, std::move(cursor));
    };
    PrestartDetailLoader detail = [self](qint64 id) { return detailVia(self, id); };
    PrestartMediaLoader media = [self](QString path) { return mediaVia(self, std::move(path)); };
    // Only one arm runs, so the loaders are moved once. The cast gives the two page types a common
    // pointer type.
    QWidget *page = historyId
        ? static_cast<QWidget *>(new AssetPrestartHistoryDetailScreen(
            self->m_inputs.asset.id, *historyId, std::move(detail), std::move(media)))
        : new AssetPrestartHistoryScreen(self->m_inputs.asset.id, self->m_inputs.asset.reference,
                                         std::move(list), std::move(detail), std::move(media));
    if (self->m_inputs.openPage) {
        // A copy, for the same reason as the factory in createSource: the page can outlast this
        // widget, and the callback has to live until its task ends.
        const auto open = self->m_inputs.openPage;
        co_await open(page);
    } else {
        co_await pushHistoryPage(self, AssetPrestartHistoryScreen::kRouteName, page);
    }
    if (!self)
        co_return;
    self->m_opening = false;
    self->m_historyButton->setEnabled(true);
}

// Static, so the page's loader depends on a QPointer and not on a raw this. Once the overview is
// gone, a request fails with kNoClient.
QCoro::Task<QJsonObject> AssetPrestartOverview::listVia(QPointer<AssetPrestartOverview> self,
                                                        int limit, std::optional<QString> cursor)
{
    if (!self)
        throw HistoryUnavailable(kNoClient.toStdString());
    const AssetHistorySource source = co_await self->historySource();
    co_return co_await source.list(limit, std::move(cursor));
}

QCoro::Task<QJsonObject> AssetPrestartOverview::detailVia(QPointer<AssetPrestartOverview> self,
                                                          qint64 id)
{
    if (!self)
        throw HistoryUnavailable(kNoClient.toStdString());
    const AssetHistorySource source = co_await self->historySource();
    co_return co_await source.detail(id);
}

// The path is taken by value because it is read only after the wait for the client, when the
// caller's string may be gone.
QCoro::Task<QByteArray> AssetPrestartOverview::mediaVia(QPointer<AssetPrestartOverview> self,
                                                        QString path)
{
    if (!self)
        throw HistoryUnavailable(kNoClient.toStdString());
    const AssetHistorySource source = co_await self->historySource();
    co_return co_await source.media(std::move(path));
}

// Acts only on an explicit false from isCurrent. The client and recent issues are dropped first,
// and nothing touches the widget after onAccessLost, which leaves the callback free to close it.
void AssetPrestartOverview::accessChanged()
{
    if (!(m_inputs.isCurrent && m_inputs.isCurrent() == false))
        return;
    ++m_generation;
    m_source = std::make_shared<std::optional<AssetHistorySource>>();
    m_recent.reset();
    rebuildSummary();
    if (m_inputs.onAccessLost) {
        m_inputs.onAccessLost();
        return;
    }
    // The nearest Route among this widget and its parents is the page that holds it.
    Navigator *navigator = Navigator::of(this);
    Route *own = nullptr;
    for (QWidget *widget = this; widget && !own; widget = widget->parentWidget())
        own = qobject_cast<Route *>(widget);
    // If that route is not on this navigator's stack, popUntil below would have nothing to stop
    // at.
    if (!navigator || !own || !navigator->routes().contains(own))
        return;
    // History pages opened above this one go first. With routes home, overview and list, popUntil
    // removes the list and maybePop then asks the overview to close.
    navigator->popUntil([own](const Route *top) { return top == own; });
    navigator->maybePop();
}
