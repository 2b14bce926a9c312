/*
 * Lists an asset's earlier pre-starts page by page and opens a tapped one in full. Both screens
 * load alike: load() raises a generation number, resets the state and draws the waiting look, then
 * a coroutine awaits the loader it was given and keeps the outcome only while that number is
 * current. The list checks a whole page before taking it over. The widgets are drawn from the
 * members alone, so state has to change first and the redraw has to follow.
 */
#include "app/prestart/history/asset_prestart_history_screens.h"

#include "app/desktop/macos_app_bar.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/history/history_layout.h"
#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Marks a reply that breaks the rules checked here, or a missing loader. The separate type lets
// failureOf() tell these from the loaders' own failures.
struct UnexpectedHistory : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Without a colour the role's label is used as it is. With one, the role is first resolved to a
// style, so that only the colour differs from other text of that role.
QLabel *line(PrestartTextRole role, const QString &text, std::optional<QColor> colour = {})
{
    if (!colour)
        return prestartLabel(role, text);
    CVTextStyle shown = role(nullptr);
    shown.colour = *colour;
    return shown.label(text);
}

// A failed outcome outranks reported issues: "failed" with issues gives fail, while any other
// outcome with issues gives defect. An absent issues flag reads as false and so gives pass.
HistoryTone assetRowTone(const QJsonObject &row)
{
    if (row.value(u"outcome").toString() == u"failed")
        return HistoryTone::fail;
    return row.value(u"has_reported_issues").toBool() ? HistoryTone::defect : HistoryTone::pass;
}

QString assetRowLabel(HistoryTone tone)
{
    switch (tone) {
    case HistoryTone::fail:
        return QStringLiteral("Failed");
    case HistoryTone::defect:
        return QStringLiteral("Issues reported");
    case HistoryTone::pass:
        // Pass leaves the switch and returns below it, so the function has a return on every path.
        break;
    }
    return QStringLiteral("Passed");
}

QWidget *assetHistoryTile(const QJsonObject &row, std::function<void()> onTap, QWidget *parent)
{
    const HistoryTone tone = assetRowTone(row);
    const QColor colour = historyToneColour(tone);
    auto *body = new QWidget;
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The icon follows the issues flag and the colour follows the tone, so the two can differ: a
    // failed row without reported issues shows the checklist icon in the fail colour.
    layout->addWidget(new CVIconView(row.value(u"has_reported_issues").toBool()
                                         ? QStringLiteral("warning")
                                         : QStringLiteral("checklist"),
                                     colour, 24),
                      0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    const QString name = row.value(u"operator_name").toString();
    column->addWidget(
        line(&CV::heading, name.isEmpty() ? QStringLiteral("Unknown operator") : name));
    column->addWidget(line(&CV::small,
                           assetRowLabel(tone) + QStringLiteral(" · ")
                               + assetHistoryTimeText(row.value(u"start_datetime").toString()),
                           colour));
    // Absent or non-boolean flags read as false, so a row that lacks these fields just shows fewer
    // lines.
    if (row.value(u"is_on_hire_checklist").toBool())
        column->addWidget(line(&CV::small, QStringLiteral("On-hire checklist")));
    if (row.value(u"operator_source").toString() == u"guest")
        column->addWidget(line(&CV::small, QStringLiteral("Signed in as a guest")));
    if (row.value(u"in_use").toBool())
        column->addWidget(line(&CV::small, QStringLiteral("Still in use")));
    layout->addLayout(column, 1);
    layout->addWidget(new CVIconView(QStringLiteral("chevron_right"), CV::muted(parent), 20));
    auto *card = new CVCard(body, parent);
    card->setObjectName(QStringLiteral("asset-prestart-history-")
                        + QString::number(row.value(u"id").toInteger()));
    card->setOnTap(std::move(onTap));
    return card;
}

// Shared by both screens, which differ only in what onRetry reloads.
QWidget *historyUnavailable(const HistoryFailure &failure, std::function<void()> onRetry,
                            QWidget *parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(10);
    column->addWidget(new CVIconView(QStringLiteral("cloud_off"), CV::muted(parent), 32), 0,
                      Qt::AlignHCenter);
    QLabel *message = line(&CV::body, assetHistoryFailureText(failure));
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto *retry = new CVButton(QStringLiteral("Retry"), std::move(onRetry));
    retry->setObjectName(QStringLiteral("asset-prestart-history-retry"));
    retry->setQuiet(true);
    retry->setIconName(QStringLiteral("refresh"));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    return new CVCard(body, parent);
}

// Turns a caught exception into what the error card shows. The general conversion comes first,
// then the exception is rethrown just to find out its type.
HistoryFailure failureOf(std::exception_ptr error)
{
    HistoryFailure failure = historyFailureOf(error);
    try {
        std::rethrow_exception(error);
    } catch (const UnexpectedHistory &) {
        // An internal reason: the fixed text, never the reason itself.
        failure.message.clear();
        failure.fromPlatformClient = false;
    } catch (...) { }
    // Every other exception type passes the empty handler and keeps the converted failure
    // unchanged.
    return failure;
}

} // namespace

// The order matters: a lost connection is also a platform client failure, so it must be tested
// before the branch that shows the client's own message. Whatever did not come from the client
// gets the fixed text.
QString assetHistoryFailureText(const HistoryFailure &failure)
{
    if (failure.fromPlatformClient && failure.connectionLost)
        return QStringLiteral("Pre-start history unavailable offline. Connect and try again.");
    if (failure.fromPlatformClient)
        return failure.message;
    return QStringLiteral("Could not load pre-start history. Please try again.");
}

AssetPrestartHistoryScreen::AssetPrestartHistoryScreen(qint64 assetId, QString title,
                                                       AssetPageLoader loadHistory,
                                                       PrestartDetailLoader loadDetail,
                                                       PrestartMediaLoader loadMedia,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_assetId(assetId)
    , m_title(std::move(title))
    , m_loadHistory(std::move(loadHistory))
    , m_loadDetail(std::move(loadDetail))
    , m_loadMedia(std::move(loadMedia))
{
    setObjectName(QStringLiteral("asset-prestart-history"));
    auto *bar = new MacosAppBar(QStringLiteral("Previous pre-starts"));
    stylePrestartAppBar(bar);
    auto *refresh = new CVIconButton(
        QStringLiteral("refresh"), QStringLiteral("Refresh pre-start history"), QSize(36, 36), 20);
    refresh->setColour(Qt::white);
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    m_refresh = refresh;
    bar->setActions({refresh});
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(10);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new PrestartScaffold(scroll, bar, std::nullopt));
    // The tiles' icons take their colours once.
    new CVPaletteRebuild(this, [this] { rebuild(); });
    // Must come last: load() redraws at once, and that needs m_column and m_refresh to be set.
    load();
}

// Starts a fresh listing, or with `more` fetches the page after the last one. A fresh listing
// drops the rows and the cursor history, because the server may hand out the same cursors again;
// `more` keeps both, so the new page is appended and checked against them.
void AssetPrestartHistoryScreen::load(bool more)
{
    // Raising the number makes any load still under way stale, so its late reply is dropped.
    const int generation = ++m_generation;
    const std::optional<QString> cursor = more ? m_nextCursor : std::nullopt;
    m_loading = true;
    m_error.reset();
    if (!more) {
        m_rows.clear();
        m_nextCursor.reset();
        m_seenCursors.clear();
    }
    rebuild();
    loadWith(this, generation, cursor, more);
}

// load() drops the returned task, so nobody would see an exception leave this coroutine. Failures
// are therefore held in `failure` and end up in m_error.
QCoro::Task<> AssetPrestartHistoryScreen::loadWith(QPointer<AssetPrestartHistoryScreen> self,
                                                   int generation, std::optional<QString> cursor,
                                                   bool)
{
    // A local copy keeps the loader alive across the await even when the screen is destroyed
    // meanwhile.
    const AssetPageLoader loader = self->m_loadHistory;
    QJsonObject reply;
    std::exception_ptr failure;
    try {
        if (!loader)
            throw UnexpectedHistory("Missing history.");
        reply = co_await loader(25, cursor);
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have closed or begun another load during the await. A stale reply must not
    // touch the state, not even m_loading, which now belongs to the newer load.
    if (!self || generation != self->m_generation)
        co_return;
    // accept() has its own try so that a rejected reply takes the same failure path as a failed
    // request.
    if (!failure) {
        try {
            self->accept(reply, cursor);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        self->m_loading = false;
        self->m_error = failureOf(failure);
        // Without a cursor the listing cannot be continued after a failure; Retry calls load() and
        // begins again at the first page.
        self->m_nextCursor.reset();
        // Rows already loaded stay above the error card, unless the failure says that access is
        // gone.
        if (self->m_error->accessGone())
            self->m_rows.clear();
    }
    self->rebuild();
}

// Takes over one page or throws. Every check runs before the first member changes, so a rejected
// page leaves the rows, the cursor and the seen cursors as they were.
void AssetPrestartHistoryScreen::accept(const QJsonObject &reply,
                                        const std::optional<QString> &sent)
{
    const QJsonValue results = reply.value(u"results");
    if (!results.isArray())
        throw UnexpectedHistory("Missing history.");
    // Holds the ids of earlier pages and, as the loop goes on, of this page, so a repeat is caught
    // in both.
    QSet<qint64> seen;
    for (const QJsonObject &row : std::as_const(m_rows))
        seen.insert(row.value(u"id").toInteger());
    QList<QJsonObject> page;
    for (const QJsonValue &value : results.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonValue id = row.value(u"id");
        // The id must be a whole number: for 7.5 toInteger() gives 0, which differs from 7.5, so
        // the row is refused. The asset id must be a JSON number equal to this screen's asset, so
        // one foreign row rejects the whole page.
        if (!value.isObject() || !id.isDouble() || id.toDouble() != double(id.toInteger())
            || historyRowId(row.value(u"asset_id")) != m_assetId
            || !row.value(u"asset_id").isDouble())
            throw UnexpectedHistory("Unexpected asset history.");
        if (seen.contains(id.toInteger()))
            throw UnexpectedHistory("Repeated pre-start history.");
        seen.insert(id.toInteger());
        page.append(row);
    }
    std::optional<QString> next;
    const QJsonValue cursor = reply.value(u"next_cursor");
    // An absent or null cursor means this was the last page.
    if (!cursor.isUndefined() && !cursor.isNull()) {
        // A cursor that was sent or seen before would lead round in a circle: if the page fetched
        // with "a" names "a" as the next one, "Load more" would never reach an end.
        if (!cursor.isString() || cursor.toString().isEmpty() || cursor.toString() == sent
            || m_seenCursors.contains(cursor.toString()))
            throw UnexpectedHistory("Repeated pre-start history page.");
        m_seenCursors.insert(cursor.toString());
        next = cursor.toString();
    }
    m_rows.append(page);
    m_nextCursor = next;
    m_loading = false;
}

// Draws the whole list anew from the members. Rows are drawn in every state, and below them comes
// exactly one of spinner, error card, empty notice or "Load more", or nothing after the last page.
void AssetPrestartHistoryScreen::rebuild()
{
    clearHistoryLayout(m_column);
    m_refresh->setEnabled(!m_loading);
    m_column->addWidget(line(&CV::heading, m_title));
    m_column->addWidget(line(&CV::small, QStringLiteral("Pre-starts from all operators")));
    QPointer<AssetPrestartHistoryScreen> self(this);
    for (const QJsonObject &row : std::as_const(m_rows)) {
        // The tap handler captures the id, not the row, since m_rows may have been replaced by the
        // time of the tap.
        const qint64 id = row.value(u"id").toInteger();
        m_column->addWidget(assetHistoryTile(
            row,
            [self, id] {
                if (!self)
                    return;
                [[maybe_unused]] QCoro::Task<QVariant> shown = pushHistoryPage(
                    self, QStringLiteral("/prestart/asset/history/detail"),
                    new AssetPrestartHistoryDetailScreen(self->m_assetId, id, self->m_loadDetail,
                                                         self->m_loadMedia));
            },
            this));
    }
    if (m_loading) {
        m_column->addWidget(new CVProgressIndicator(28, 3, CV::accent(this)), 0, Qt::AlignHCenter);
    } else if (m_error) {
        // Tested before the empty case, so that a failed first load is not shown as an asset
        // without pre-starts.
        m_column->addWidget(historyUnavailable(
            *m_error,
            [self] {
                if (self)
                    self->load();
            },
            this));
    } else if (m_rows.isEmpty()) {
        m_column->addWidget(new CVCard(
            line(&CV::body, QStringLiteral("No pre-starts recorded for this asset.")), this));
    } else if (m_nextCursor) {
        auto *more = new CVButton(QStringLiteral("Load more"), [self] {
            if (self)
                self->load(true);
        });
        more->setObjectName(QStringLiteral("asset-prestart-history-more"));
        more->setQuiet(true);
        more->setIconName(QStringLiteral("expand_more"));
        m_column->addWidget(more);
    }
    m_column->addStretch(1);
}

AssetPrestartHistoryDetailScreen::AssetPrestartHistoryDetailScreen(qint64 assetId, qint64 historyId,
                                                                   PrestartDetailLoader loadDetail,
                                                                   PrestartMediaLoader loadMedia,
                                                                   QWidget *parent)
    : QWidget(parent)
    , m_assetId(assetId)
    , m_historyId(historyId)
    , m_loadDetail(std::move(loadDetail))
    , m_loadMedia(std::move(loadMedia))
{
    setObjectName(QStringLiteral("asset-prestart-history-detail"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // The frame layout must exist by now, because load() calls show(), which adds the page to
    // layout().
    load();
}

// Clearing the record and the error makes show() choose the waiting page until the reply arrives.
void AssetPrestartHistoryDetailScreen::load()
{
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_record.reset();
    show();
    loadWith(this, generation);
}

// Works like the list's coroutine. The reply must also carry the requested pre-start id and this
// screen's asset id; a mismatch counts as a failure, so another asset's record is not displayed.
QCoro::Task<>
AssetPrestartHistoryDetailScreen::loadWith(QPointer<AssetPrestartHistoryDetailScreen> self,
                                           int generation)
{
    const PrestartDetailLoader loader = self->m_loadDetail;
    const qint64 historyId = self->m_historyId;
    QJsonObject reply;
    std::exception_ptr failure;
    try {
        if (!loader)
            throw UnexpectedHistory("Unexpected pre-start.");
        reply = co_await loader(historyId);
        if (historyRowId(reply.value(u"id")) != historyId
            || historyRowId(reply.value(u"asset_id")) != self->m_assetId)
            throw UnexpectedHistory("Unexpected pre-start.");
    } catch (...) {
        failure = std::current_exception();
    }
    // A reply to an overtaken load is dropped and leaves the state to the newer one.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_loading = false;
    if (failure)
        self->m_error = failureOf(failure);
    else
        self->m_record = reply;
    self->show();
}

// Replaces the current page with the one that fits the state. It hides QWidget::show(), which is
// not virtual: a call inside this class swaps the page, while a call through a QWidget pointer
// makes the screen visible.
void AssetPrestartHistoryDetailScreen::show()
{
    delete m_page;
    if (m_record) {
        m_page = new PrestartAnswersScreen(*m_record, m_loadMedia, {}, {}, this);
    } else if (m_loading || !m_error) {
        // Also covers the case of no record and no error, so the last branch can rely on m_error
        // being set.
        m_page = historyWaitingPage(QStringLiteral("Pre-start"), true, {}, {}, this);
    } else {
        m_page = new QWidget(this);
        auto *bar = new MacosAppBar(QStringLiteral("Pre-start"));
        stylePrestartAppBar(bar);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(14, 14, 14, 14);
        QPointer<AssetPrestartHistoryDetailScreen> self(this);
        column->addWidget(historyUnavailable(
            *m_error,
            [self] {
                if (self)
                    self->load();
            },
            this));
        column->addStretch(1);
        auto *layout = new QVBoxLayout(m_page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PrestartScaffold(body, bar, std::nullopt));
    }
    layout()->addWidget(m_page);
}
