/*
 * Builds the history pages: a list of submissions for the device or one asset, the detail of a
 * stored submission, and the completed view with its date periods. PrestartHistoryScreen draws its
 * own list or, when given a history loader, hosts CompletedHistoryView, whose controller holds the
 * data. Tiles open pages through pushHistoryPage(), and a page answers by the value it pops with:
 * an asset id asks for a new pre-start and travels back through the list to its opener. Code that
 * resumes after an await holds its widgets by QPointer and checks them first.
 */
#include "app/prestart/history/prestart_history_screen.h"

#include "app/branding/brand.h"
#include "app/desktop/macos_app_bar.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/history/completed_history_rows.h"
#include "app/prestart/history/history_layout.h"
#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The coloured strip at the left of a card. The corner radius of 2 is half the width of 4, so both
// ends are fully round.
class ToneBar : public QWidget
{
public:
    ToneBar(QColor colour, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(4, 42);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_colour);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 2, 2);
    }

private:
    QColor m_colour;
};

QString brandName()
{
    return Brand::current().displayName;
}

// A tone colour stays as given; the theme's own colours follow a switch.
QLabel *styled(PrestartTextRole role, const QString &text, std::optional<QColor> colour = {},
               int weight = 0)
{
    if (!colour)
        return prestartLabel(role, text, nullptr, weight);
    // The role is resolved without a widget and its colour replaced, so this label keeps the given
    // tone. A weight of 0 means that the role's own weight stays.
    CVTextStyle shown = role(nullptr);
    shown.colour = *colour;
    if (weight)
        shown.weight = weight;
    return shown.label(text);
}

// A tappable card: tone bar, lines, chevron.
CVCard *toneCard(QColor tone, const QList<QWidget *> &lines, std::function<void()> onTap,
                 QWidget *parent)
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new ToneBar(tone));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    for (QWidget *line : lines)
        column->addWidget(line);
    // The stretch gives the text column all spare width and pushes the chevron to the right edge.
    row->addLayout(column, 1);
    // The colour is read from the theme when the card is built, so a theme switch needs new cards;
    // the screens' palette rebuilds provide them.
    row->addWidget(new CVIconView(QStringLiteral("chevron_right"), CV::muted(parent), 20));
    auto *card = new CVCard(body, parent);
    card->setOnTap(std::move(onTap));
    return card;
}

// A missing asset and one with an empty name are treated alike: asset 42 then reads "Asset 42".
QString assetTitle(const std::optional<CachedAsset> &asset, qint64 assetId)
{
    if (asset && !asset->name.isEmpty())
        return asset->name;
    return QStringLiteral("Asset ") + QString::number(assetId);
}

// A scrolling column inside a page frame with a bar.
QVBoxLayout *scrollingPage(QWidget *page, MacosAppBar *bar, QWidget *above = nullptr)
{
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(10);
    auto *scroll = new QScrollArea;
    // Lets the content take the viewport's width instead of keeping its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches this property on, so it has to be cleared after that call;
    // before it, the setting would be lost and the content would paint over the page background.
    content->setAutoFillBackground(false);
    QWidget *body = scroll;
    // `above` goes outside the scroll area, so it stays in view while the rows move beneath it.
    if (above) {
        body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(above);
        column->addWidget(scroll, 1);
    }
    stylePrestartAppBar(bar);
    auto *frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new PrestartScaffold(body, bar, std::nullopt));
    // Callers keep this layout and add their rows to it; the frame around it is built once and
    // survives their rebuilds.
    return rows;
}

void clearRows(QVBoxLayout *rows)
{
    clearHistoryLayout(rows);
}

QWidget *emptyState(const QString &icon, const QString &heading, const QString &note,
                    QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(8);
    column->addWidget(new CVIconView(icon, CV::muted(parent), 40), 0, Qt::AlignHCenter);
    QLabel *title = styled(&CV::heading, heading);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (!note.isEmpty()) {
        QLabel *detail = styled(&CV::small, note);
        detail->setAlignment(Qt::AlignCenter);
        column->addWidget(detail);
    }
    return box;
}

QWidget *summaryRow(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    QLabel *name = styled(&CV::small, label);
    // One fixed width for the names makes the values of all summary rows start at the same place.
    name->setFixedWidth(104);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(styled(&CV::body, value), 1);
    return row;
}

QWidget *answerCard(const QJsonObject &answer, QWidget *parent)
{
    // The same answer rows the platform's pre-starts show, without photos.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A missing or non-boolean answer reads as false, so it is shown as "No" in the fail tone.
    const bool yes = answer.value(u"answer").toBool();
    const QColor tone = historyToneColour(yes ? HistoryTone::pass : HistoryTone::fail);
    auto *head = new QHBoxLayout;
    head->addWidget(
        new CVIconView(yes ? QStringLiteral("check_circle") : QStringLiteral("cancel"), tone, 20),
        0, Qt::AlignTop);
    const QJsonValue title = answer.value(u"question_title");
    const QJsonValue id = answer.value(u"question_id");
    // Without a title the question is named by its id: id 7 gives "Question 7", a missing or null
    // id gives "Question —".
    head->addWidget(styled(&CV::body,
                           title.isString() ? title.toString()
                                            : QStringLiteral("Question ")
                                   + (id.isUndefined() || id.isNull() ? QStringLiteral("—")
                                                                      : historyValueText(id))),
                    1);
    head->addWidget(
        styled(&CV::body, yes ? QStringLiteral("Yes") : QStringLiteral("No"), tone, 700), 0,
        Qt::AlignTop);
    column->addLayout(head);
    // Sets a line in from the left, past the 20 wide icon, so that it reads as belonging to the
    // question above.
    auto indent = [&](QLabel *label) {
        label->setContentsMargins(30, 0, 0, 0);
        column->addWidget(label);
    };
    // Whether the asset may still be used matters only for a "No". A missing flag reads as false
    // and gives the stricter text, "Asset cannot be operated".
    if (!yes) {
        const bool operates = answer.value(u"answer_no_operates").toBool();
        indent(styled(&CV::small,
                      operates ? QStringLiteral("Asset can still be operated")
                               : QStringLiteral("Asset cannot be operated"),
                      historyToneColour(operates ? HistoryTone::defect : HistoryTone::fail)));
    }
    if (const QString context = historyValueText(answer.value(u"question_context"));
        !context.isEmpty())
        indent(styled(&CV::small, context));
    // The choice depends on the type, not the content: any text in answer_no_description is taken,
    // and description is read only when that key holds no text. An empty result adds no fault
    // line.
    const QJsonValue fault = answer.value(u"answer_no_description").isString()
        ? answer.value(u"answer_no_description")
        : answer.value(u"description");
    if (!historyValueText(fault).isEmpty())
        indent(styled(&CV::small, QStringLiteral("Fault: ") + historyValueText(fault),
                      historyToneColour(HistoryTone::fail)));
    auto *card = new CVCard(body, parent);
    card->setPadding({14, 14, 14, 14});
    return card;
}

} // namespace

// Returns a factory and builds nothing yet. The lambda copies its captures into fresh inputs on
// each call, so it can make more than one page. Setting assetId puts the screen in asset mode, and
// leaving loadHistory unset keeps it on its own list instead of the completed view.
std::function<QWidget *(QWidget *parent)> prestartAssetHistoryPage(
    std::shared_ptr<AssetCache> cache, std::shared_ptr<OutboundQueue> queue, CachedAsset asset,
    std::function<QCoro::Task<std::optional<QJsonObject>>(qint64 assetId)> handsetHistory)
{
    return [cache = std::move(cache), queue = std::move(queue), asset = std::move(asset),
            handsetHistory = std::move(handsetHistory)](QWidget *parent) -> QWidget * {
        PrestartHistoryInputs history;
        history.cache = cache;
        history.queue = queue;
        history.assetId = asset.id;
        history.title = asset.name;
        history.handsetHistory = handsetHistory;
        return new PrestartHistoryScreen(std::move(history), parent);
    };
}

// Finishes when the page is closed, with the value it popped. Without a navigator the result is an
// invalid QVariant, which openLocalHistory() treats like a page closed without a request. `from`
// is used only before the wait, so it may be destroyed while the page is open.
QCoro::Task<QVariant> pushHistoryPage(QWidget *from, QString name, QWidget *page)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return QVariant();
    // A pushed page gets a theme host of its own as the route's widget; the page becomes its
    // child.
    auto *host = new CVThemeHost;
    page->setParent(host);
    host->setChild(page);
    co_return co_await navigator->push(new Route(std::move(name), host));
}

HistoryTileTexts localHistoryTexts(const QueuedSubmission &submission,
                                   const std::optional<CachedAsset> &asset)
{
    // The tone comes from the stored payload, so the platform's verdict, once stored there,
    // replaces the checklist's. A defect reads "Defect recorded  ·  05/03/2024  07:09".
    const HistoryTone tone = toneOfOutcome(submissionOutcome(submissionPayload(submission)));
    return {tone, assetTitle(asset, submission.assetId),
            outcomeLabel(tone) + QStringLiteral("  ·  ") + historyTimeText(submission.completedAt),
            uploadStateText(submission)};
}

namespace {

// A tile's three lines on a card with its tone's bar.
CVCard *historyTextsCard(const HistoryTileTexts &texts, QWidget *parent)
{
    const QColor colour = historyToneColour(texts.tone);
    QList<QWidget *> lines {styled(&CV::heading, texts.title),
                            styled(&CV::small, texts.status, colour),
                            styled(&CV::small, texts.detail)};
    // The card starts with an empty tap handler, because the callers' handlers need a guarded
    // pointer to the finished card and set it afterwards.
    return toneCard(colour, lines, {}, parent);
}

} // namespace

void openLocalHistory(QWidget *from, const QueuedSubmission &submission,
                      const std::optional<CachedAsset> &asset, std::shared_ptr<OutboundQueue> queue,
                      std::function<void()> onChanged, std::function<void(qint64)> onStartNew)
{
    // The row as stored: a list may hold it without its answers.
    QueuedSubmission record = submission;
    // A store error and a row no longer found both fall back to the submission as passed in, so
    // the detail page opens either way.
    try {
        record = queue->submissionFor(submission.clientUuid).value_or(submission);
    } catch (const std::exception &) { }
    // The lambda captures nothing and takes everything as parameters, because parameters are
    // copied into the coroutine's frame. Captures would live in the temporary closure, which is
    // gone once this statement ends, while the coroutine still waits for the page to close.
    [](QPointer<QWidget> from, QueuedSubmission record, std::optional<CachedAsset> asset,
       std::shared_ptr<OutboundQueue> queue, std::function<void()> onChanged,
       std::function<void(qint64)> onStartNew) -> QCoro::Task<> {
        auto *detail = new HistoryDetailScreen(record, asset, queue, bool(onStartNew));
        const QVariant result
            = co_await pushHistoryPage(from, QStringLiteral("/prestart/history/local"), detail);
        // The list or tile that opened the page may have been destroyed meanwhile; its callbacks
        // are then not run.
        if (!from)
            co_return;
        // A valid result is the asset id popped by "Start a new pre-start". Any other way of
        // closing the page runs onChanged, since the notice may have been dismissed there and the
        // list must read the store again.
        if (result.isValid() && onStartNew)
            onStartNew(result.toLongLong());
        else if (onChanged)
            onChanged();
    }(from, record, asset, queue, onChanged, onStartNew);
}

QWidget *historyTile(const QueuedSubmission &submission, const std::optional<CachedAsset> &asset,
                     std::shared_ptr<OutboundQueue> queue, std::function<void()> onChanged,
                     std::function<void(qint64)> onStartNew, QWidget *parent)
{
    CVCard *card = historyTextsCard(localHistoryTexts(submission, asset), parent);
    card->setObjectName(QStringLiteral("prestart-history-local-") + submission.clientUuid);
    // The handler is stored in the card itself, so it holds the card weakly. The submission is
    // captured by value, because the list it came from is replaced on reload.
    QPointer<CVCard> guard(card);
    card->setOnTap([guard, submission, asset, queue, onChanged, onStartNew] {
        if (guard)
            openLocalHistory(guard, submission, asset, queue, onChanged, onStartNew);
    });
    return card;
}

// With showAsset the title is the asset and the operator joins the detail line; without it the
// operator is the title and is not repeated below. An asset without name, reference and id reads
// "Asset —".
HistoryTileTexts serverHistoryTexts(const QJsonObject &row, bool showAsset)
{
    const QJsonValue outcome = row.value(u"outcome");
    const HistoryTone tone
        = toneOfOutcome(outcome.isString() ? outcome.toString() : QStringLiteral("success"));
    QString title;
    const QString operatorName = historyValueText(row.value(u"operator_name"));
    if (showAsset) {
        title = historyValueText(row.value(u"asset_name"));
        if (title.isEmpty())
            title = historyValueText(row.value(u"asset_reference"));
        if (title.isEmpty()) {
            const QString id = historyValueText(row.value(u"asset_id"));
            title = QStringLiteral("Asset ") + (id.isEmpty() ? QStringLiteral("—") : id);
        }
    } else {
        title = operatorName.isEmpty() ? QStringLiteral("Pre-start") : operatorName;
    }
    QStringList parts;
    if (showAsset && !operatorName.isEmpty())
        parts.append(operatorName);
    if (row.value(u"operator_source").toString() == u"guest")
        parts.append(QStringLiteral("Signed in as a guest"));
    if (row.value(u"in_use").toBool())
        parts.append(QStringLiteral("Still in use"));
    // The brand's name fills the line only when no other part applies, so the detail is never
    // blank.
    if (parts.isEmpty())
        parts.append(QStringLiteral("On ") + brandName());
    return {tone, title,
            outcomeLabel(tone) + QStringLiteral("  ·  ")
                + historyTimeText(historyValueText(row.value(u"start_datetime"))),
            parts.join(QStringLiteral("  ·  "))};
}

void openServerHistory(QWidget *from, const QJsonObject &row, PrestartDetailLoader loadDetail,
                       PrestartMediaLoader loadMedia)
{
    // Without a detail loader the row itself is shown as the record, and no media loader is passed
    // on. With one, the loader page fetches the full record first.
    QWidget *page = loadDetail
        ? static_cast<QWidget *>(new ServerHistoryDetailLoaderScreen(row, loadDetail, loadMedia))
        : new PrestartAnswersScreen(row);
    // Nobody waits for the result: the answers page is read only, so closing it changes nothing in
    // the list.
    [[maybe_unused]] QCoro::Task<QVariant> shown
        = pushHistoryPage(from, QStringLiteral("/prestart/history/answers"), page);
}

QWidget *serverHistoryTile(const QJsonObject &row, bool showAsset, PrestartDetailLoader loadDetail,
                           PrestartMediaLoader loadMedia, QWidget *parent)
{
    CVCard *card = historyTextsCard(serverHistoryTexts(row, showAsset), parent);
    card->setObjectName(QStringLiteral("prestart-history-server-")
                        + historyValueText(row.value(u"id")));
    QPointer<CVCard> guard(card);
    card->setOnTap([guard, row, loadDetail, loadMedia] {
        if (guard)
            openServerHistory(guard, row, loadDetail, loadMedia);
    });
    return card;
}

// Lays out the whole page once; only the foot of the rejection notice is rebuilt later. `record`
// is moved into m_record, so m_dismissed and all code below read the member, and m_record must be
// initialised before m_dismissed.
HistoryDetailScreen::HistoryDetailScreen(QueuedSubmission record, std::optional<CachedAsset> asset,
                                         std::shared_ptr<OutboundQueue> queue, bool canStartNew,
                                         QWidget *parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_queue(std::move(queue))
    , m_dismissed(m_record.rejectionAcknowledgedAt.has_value())
{
    setObjectName(QStringLiteral("prestart-history-detail"));
    const QJsonObject payload = submissionPayload(m_record);
    QVBoxLayout *rows = scrollingPage(this, new MacosAppBar(assetTitle(asset, m_record.assetId)));
    if (m_record.state == QueueState::deadLettered) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(styled(&CV::heading, QStringLiteral("Pre-start not accepted")));
        column->addWidget(styled(
            &CV::body,
            QStringLiteral("This saved attempt cannot be uploaded again. Start a new pre-start "
                           "using the asset’s current checks. Dismissing the notice keeps this "
                           "record and its photos in history.")));
        // A container of its own lets refreshNotice() replace the message and button without
        // touching the rest of the card. It exists only for a dead-lettered record, and the other
        // methods depend on that.
        m_noticeFoot = new QWidget;
        // A layout constructed with a widget installs itself there, which is why the pointer is
        // not kept; layout() finds it again.
        new QVBoxLayout(m_noticeFoot);
        m_noticeFoot->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_noticeFoot);
        if (canStartNew) {
            const qint64 assetId = m_record.assetId;
            // Pops the page with the asset id, which openLocalHistory() receives as its result and
            // hands to onStartNew. The id is copied before the button is made.
            auto *start = new CVButton(QStringLiteral("Start a new pre-start"), [this, assetId] {
                if (!m_busy)
                    Navigator::of(this)->maybePop(QVariant(assetId));
            });
            start->setObjectName(QStringLiteral("prestart-history-start-new"));
            start->setIconName(QStringLiteral("checklist"));
            column->addWidget(start);
        }
        rows->addWidget(new CVCard(body, this));
        refreshNotice();
    }
    auto *summary = new QWidget;
    auto *column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        summaryRow(QStringLiteral("Completed"), historyTimeText(m_record.completedAt)));
    const QString outcome = submissionOutcome(payload);
    column->addWidget(summaryRow(QStringLiteral("Outcome"),
                                 outcome == u"failed" ? QStringLiteral("Fail")
                                     : outcome == u"success-no"
                                     ? QStringLiteral("Defect recorded — asset still operable")
                                     : QStringLiteral("Pass")));
    column->addWidget(summaryRow(QStringLiteral("Upload"), uploadStateText(m_record)));
    for (const auto &[label, key] : {std::pair {"Hours", "reported_asset_hours"},
                                     std::pair {"Kilometres", "reported_asset_kms"}}) {
        // Only a missing or null reading is left out. A reading of 0 is a value and is shown.
        const QJsonValue value = payload.value(QLatin1StringView(key));
        if (!value.isUndefined() && !value.isNull())
            column->addWidget(summaryRow(QLatin1StringView(label), historyReadingText(value)));
    }
    // Only the fact that there is an observer or a signature is shown, not the stored id or image
    // data.
    if (payload.contains(u"observer_id") && !payload.value(u"observer_id").isNull())
        column->addWidget(summaryRow(QStringLiteral("Observer"), QStringLiteral("Recorded")));
    if (payload.contains(u"signature") && !payload.value(u"signature").isNull())
        column->addWidget(summaryRow(QStringLiteral("Signature"), QStringLiteral("Captured")));
    rows->addWidget(new CVCard(summary, this));
    // Counts what was really shown: an empty list and one holding only non-objects both end with
    // the "No answers recorded." card.
    bool any = false;
    for (const QJsonValue &value : payload.value(u"answers").toArray()) {
        if (!value.isObject())
            continue;
        any = true;
        rows->addWidget(answerCard(value.toObject(), this));
    }
    if (!any)
        rows->addWidget(
            new CVCard(styled(&CV::body, QStringLiteral("No answers recorded.")), this));
    // Takes up the spare height so that the cards stay at the top of a tall window.
    rows->addStretch(1);
}

// Rebuilds the foot from m_error, m_dismissed and m_busy, so whoever changes one of them must call
// this afterwards. For a record that was not rejected there is no foot and nothing happens.
void HistoryDetailScreen::refreshNotice()
{
    if (!m_noticeFoot)
        return;
    QLayout *foot = m_noticeFoot->layout();
    clearHistoryLayout(foot);
    if (m_error)
        foot->addWidget(styled(&CV::small, *m_error, historyToneColour(HistoryTone::fail)));
    // Once dismissed, the notice offers no button, and the foot ends with this text.
    if (m_dismissed) {
        foot->addWidget(styled(&CV::small, QStringLiteral("Notice dismissed")));
        return;
    }
    // A button built while m_busy is set carries an empty handler, so a press cannot start a
    // second dismissal.
    auto *dismiss = new CVButton(
        m_busy ? QStringLiteral("Dismissing…") : QStringLiteral("Dismiss notice"),
        m_busy ? std::function<void()>() : [this] { dismissNotice(); });
    dismiss->setObjectName(QStringLiteral("prestart-history-dismiss"));
    dismiss->setQuiet(true);
    dismiss->setIconName(QStringLiteral("check_circle"));
    foot->addWidget(dismiss);
}

// Records in the store that the viewer has seen the rejection; the submission itself is kept.
// Repeated calls and records in another state return at once.
void HistoryDetailScreen::dismissNotice()
{
    if (m_busy || m_dismissed || m_record.state != QueueState::deadLettered)
        return;
    m_busy = true;
    m_error.reset();
    try {
        // The stored row is read only when the acknowledgement reports false: a row that already
        // carries an acknowledgement time counts as dismissed as well.
        m_dismissed
            = m_queue->acknowledgeRejection(m_record.clientUuid, QDateTime::currentDateTimeUtc())
            || m_queue->submissionFor(m_record.clientUuid)->rejectionAcknowledgedAt.has_value();
    } catch (const std::exception &) {
        m_error = QStringLiteral("Could not dismiss this notice. Try again.");
    }
    // Cleared after success and failure alike, and before the foot is rebuilt, so that after a
    // failure the new button works for another try.
    m_busy = false;
    refreshNotice();
}

PrestartHistoryScreen::PrestartHistoryScreen(PrestartHistoryInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("prestart-history"));
    // In completed mode m_rows is not set and this does nothing; the hosted view has a palette
    // rebuild of its own.
    new CVPaletteRebuild(this, [this] {
        if (m_rows)
            rebuild();
    });
    // The presence of a history loader selects the mode. Here the view and its controller do all
    // the loading, and this screen is only a frame around them.
    if (m_inputs.loadHistory) {
        CompletedHistoryInputs completed;
        completed.cache = m_inputs.cache;
        completed.queue = m_inputs.queue;
        completed.loadHistory = m_inputs.loadHistory;
        completed.loadDetail = m_inputs.loadDetail;
        completed.loadMedia = m_inputs.loadMedia;
        completed.historyAccountId = m_inputs.historyAccountId;
        completed.historyFilter = m_inputs.historyFilter;
        completed.offerNewPrestart = m_inputs.offerNewPrestart;
        completed.today = m_inputs.today;
        auto *view = new CompletedHistoryView(std::move(completed));
        // Kept for its second purpose too: once set, it makes reload() return before it touches
        // the rows that this mode does not have.
        m_completed = view->controller();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        return;
    }
    m_rows = scrollingPage(this, new MacosAppBar(m_inputs.title));
    // Runs last because reload() ends in rebuild(), which needs the layout in m_rows.
    reload();
}

void PrestartHistoryScreen::reload()
{
    if (m_completed)
        return;
    // Marks every platform request started earlier as outdated; loadServer() compares its own
    // number with this one when its answer arrives.
    ++m_generation;
    try {
        m_submissions = m_inputs.assetId ? m_inputs.queue->recentForAsset(*m_inputs.assetId)
                                         : m_inputs.queue->completedSubmissions();
    } catch (const std::exception &) {
        // A store that cannot be read is shown as an empty list, not as an error.
        m_submissions.clear();
    }
    m_assets.clear();
    for (const QueuedSubmission &row : m_submissions) {
        // Rows of the same asset share one lookup. An asset not found in the cache gets no entry,
        // and its tiles fall back to the "Asset" title with the id.
        if (m_assets.contains(row.assetId))
            continue;
        if (const std::optional<CachedAsset> asset = m_inputs.cache->assetById(row.assetId))
            m_assets.insert(row.assetId, *asset);
    }
    m_loading = false;
    // The local rows are drawn before the platform is asked, so they are visible without waiting
    // for a connection. Platform rows from an earlier load stay until a new answer replaces them.
    rebuild();
    if (m_inputs.assetId)
        loadServer(this);
}

// Adds the platform's rows for one asset. Up to the first wait `self` must be alive and assetId
// set; reload() sees to both. Without a loader, `body` stays empty and the outcome is the same as
// for a failed request.
QCoro::Task<> PrestartHistoryScreen::loadServer(QPointer<PrestartHistoryScreen> self)
{
    const int generation = self->m_generation;
    // A copy of the loader, so that the function object outlives the screen if that is closed
    // during the wait.
    const auto history = self->m_inputs.handsetHistory;
    std::optional<QJsonObject> body;
    try {
        if (history)
            body = co_await history(*self->m_inputs.assetId);
    } catch (...) {
        // Any failure becomes "no body": the screen shows no error, only the note that other
        // pre-starts may be absent.
        body.reset();
    }
    // The pointer is tested first because the second test reads through it. If reload() ran twice,
    // the first request holds 1 while the screen is at 2, and its answer is dropped.
    if (!self || generation != self->m_generation)
        co_return;
    // Set without a body too: tried but not loaded is what brings up the note at the end of the
    // list.
    self->m_serverTried = true;
    if (body) {
        QSet<QString> local;
        // Local submissions take precedence here: a platform row with the same client UUID is left
        // out, whatever the local upload state.
        for (const QueuedSubmission &row : self->m_submissions)
            local.insert(row.clientUuid);
        self->m_serverRows.clear();
        for (const QJsonValue &value : body->value(u"results").toArray()) {
            if (value.isObject()
                && !local.contains(value.toObject().value(u"client_uuid").toString()))
                self->m_serverRows.append(value.toObject());
        }
        // Stays set once a request has succeeded, even with no results, which lets the empty page
        // say that the platform has nothing either.
        self->m_serverLoaded = true;
    }
    self->rebuild();
}

// Throws away all rows and builds them again from the members; it loads nothing itself. It is the
// last step of a load and also the answer to a theme switch.
void PrestartHistoryScreen::rebuild()
{
    clearRows(m_rows);
    if (m_loading) {
        m_rows->addWidget(new CVProgressIndicator(28, 3, CV::accent(this)), 0, Qt::AlignHCenter);
        return;
    }
    const bool assetMode = m_inputs.assetId.has_value();
    if (m_submissions.isEmpty() && m_serverRows.isEmpty()) {
        QString note = QStringLiteral(
            "Pre-starts completed here are kept on the device so you can check them without a "
            "connection.");
        // The two notes differ in what is known: after an answer the platform is known to hold
        // nothing, while before one, or after a failure, its rows may still appear.
        if (assetMode && m_serverLoaded)
            note = QStringLiteral("Nothing on this device, and nothing in ") + brandName()
                + QStringLiteral(" for this asset.");
        else if (assetMode)
            note = QStringLiteral("Nothing on this device. Pre-starts done on the web or another "
                                  "device appear when this one can reach ")
                + brandName() + u'.';
        m_rows->addWidget(emptyState(QStringLiteral("history"),
                                     assetMode
                                         ? QStringLiteral("No pre-starts recorded for this asset")
                                         : QStringLiteral("No pre-starts done on this device yet"),
                                     note, this));
        m_rows->addStretch(1);
        return;
    }
    QPointer<PrestartHistoryScreen> self(this);
    std::function<void(qint64)> startNew;
    // Left empty when no new pre-start is offered, and the detail page is then built without its
    // start button. Otherwise the id popped by the detail page arrives here and closes this screen
    // with the same value for its opener.
    if (m_inputs.offerNewPrestart)
        startNew = [self](qint64 assetId) {
            if (self)
                Navigator::of(self)->maybePop(QVariant(assetId));
        };
    for (const QueuedSubmission &row : m_submissions) {
        const std::optional<CachedAsset> asset = m_assets.contains(row.assetId)
            ? std::optional<CachedAsset>(m_assets.value(row.assetId))
            : std::nullopt;
        // The tile's change callback is a full reload, since dismissing a notice alters the stored
        // row and not the copy held here.
        m_rows->addWidget(historyTile(
            row, asset, m_inputs.queue,
            [self] {
                if (self)
                    self->reload();
            },
            startNew, this));
    }
    if (!m_serverRows.isEmpty()) {
        m_rows->addWidget(styled(&CV::small, QStringLiteral("From ") + brandName(), {}, 700));
        // Asset names are left off because the whole page is about one asset. Without loaders a
        // tap shows the row as it was received.
        for (const QJsonObject &row : m_serverRows)
            m_rows->addWidget(serverHistoryTile(row, false, {}, {}, this));
    }
    if (assetMode && m_serverTried && !m_serverLoaded) {
        QLabel *note
            = styled(&CV::small,
                     QStringLiteral("Only pre-starts done on this device are shown. Others "
                                    "appear when this device can reach ")
                         + brandName() + u'.');
        note->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(note);
    }
    m_rows->addStretch(1);
}

// Builds the fixed frame: bar, filter area, progress line and one list widget. What changes is
// filled in by rebuild(), which the controller's signal triggers.
CompletedHistoryView::CompletedHistoryView(CompletedHistoryInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_controller(new CompletedHistoryController(std::move(inputs), this))
{
    setObjectName(QStringLiteral("completed-prestart-history"));
    auto *bar = new MacosAppBar(QStringLiteral("Completed pre-starts"));
    auto *refresh
        = new CVIconButton(QStringLiteral("refresh"),
                           QStringLiteral("Refresh completed pre-starts"), QSize(36, 36), 20);
    refresh->setColour(Qt::white);
    connect(refresh, &QAbstractButton::clicked, m_controller, &CompletedHistoryController::refresh);
    bar->setActions({refresh});
    auto *above = new QWidget;
    auto *aboveColumn = new QVBoxLayout(above);
    aboveColumn->setContentsMargins(0, 0, 0, 0);
    aboveColumn->setSpacing(0);
    m_filters = new QWidget;
    new QVBoxLayout(m_filters);
    aboveColumn->addWidget(m_filters);
    auto *progress = new QProgressBar;
    // Equal limits of zero turn the bar into a busy indicator without a percentage, as the length
    // of a request is unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(2);
    m_progress = progress;
    aboveColumn->addWidget(m_progress);
    m_rows = scrollingPage(this, bar, above);
    // Made once and used by every rebuild, so its open handler is set only here.
    m_list = new CompletedHistoryRows(m_rows->parentWidget());
    m_list->onOpen = [this](const CompletedHistoryEntry &entry) { open(entry); };
    connect(m_controller, &CompletedHistoryController::changed, this,
            &CompletedHistoryView::rebuild);
    // The rows' icons take their colours once.
    new CVPaletteRebuild(this, [this] { rebuild(); });
    // Comes last, when the filter area, progress line and list exist and the signal is connected,
    // so that no change from the first load is missed.
    m_controller->refresh();
}

// Asks for two dates and returns nothing when the viewer cancels. Without a current range it
// starts from the 30 days ending today.
QCoro::Task<std::optional<HistoryRange>>
CompletedHistoryView::pickRange(QWidget *context, std::optional<HistoryRange> current, QDate today)
{
    const HistoryRange shown = current.value_or(HistoryRange {today.addDays(-29), today});
    // Shared ownership lets the editors write the dates while the dialog is open and this
    // coroutine read them after it has closed and its widgets may be gone.
    auto first = std::make_shared<QDate>(shown.first);
    auto last = std::make_shared<QDate>(shown.last);
    const CVBuilder build = [first, last, today](QWidget *parent) {
        auto *body = new QWidget(parent);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(styled(&CV::heading, QStringLiteral("Select pre-start dates")));
        for (const auto &[label, date] : {std::pair {"From", first}, std::pair {"To", last}}) {
            column->addWidget(styled(&CV::small, QLatin1StringView(label)));
            auto *edit = new QDateEdit(*date);
            edit->setLocale(QLocale(QStringLiteral("en_AU")));
            edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            edit->setToolTip(QStringLiteral("dd/mm/yyyy"));
            edit->setCalendarPopup(true);
            // Days after today cannot be chosen. The limits are set before the signal is
            // connected, so setting them does not write to the shared dates.
            edit->setDateRange(QDate(2000, 1, 1), today);
            edit->setObjectName(QStringLiteral("prestart-history-date-")
                                + QLatin1StringView(label).toString().toLower());
            // Copies the pointer for this turn of the loop, so each editor writes to its own date.
            QObject::connect(edit, &QDateEdit::userDateChanged, body,
                             [target = date](QDate day) { *target = day; });
            column->addWidget(edit);
        }
        auto *ok = new CVButton(QStringLiteral("OK"),
                                [body] { Navigator::of(body)->maybePop(QVariant(true)); });
        ok->setObjectName(QStringLiteral("prestart-history-dates-ok"));
        column->addWidget(ok);
        auto *cancel
            = new CVButton(QStringLiteral("Cancel"), [body] { Navigator::of(body)->maybePop(); });
        cancel->setQuiet(true);
        column->addWidget(cancel);
        return body;
    };
    // Only OK pops with true. Cancel pops without a value, which converts to false, and the edited
    // dates are then ignored.
    const QVariant chosen = co_await showCVDialog(context, build);
    if (!chosen.toBool())
        co_return std::nullopt;
    // The two dates may be picked in either order: from 10 March to 3 March becomes 3 to 10 March,
    // so `first` is never after `last`.
    co_return HistoryRange {qMin(*first, *last), qMax(*first, *last)};
}

// An entry holds either a local submission or a platform row, and the presence of `local` decides
// which page opens. Closing a local page refreshes the controller or, if a new pre-start was asked
// for, closes this page with the asset id.
void CompletedHistoryView::open(const CompletedHistoryEntry &entry)
{
    const CompletedHistoryController &c = *m_controller;
    if (!entry.local) {
        openServerHistory(this, entry.server, c.inputs().loadDetail, c.inputs().loadMedia);
        return;
    }
    QPointer<CompletedHistoryView> self(this);
    std::function<void(qint64)> startNew;
    if (c.inputs().offerNewPrestart)
        startNew = [self](qint64 assetId) {
            if (self)
                Navigator::of(self)->maybePop(QVariant(assetId));
        };
    const std::optional<CachedAsset> asset = c.assets().contains(entry.local->assetId)
        ? std::optional<CachedAsset>(c.assets().value(entry.local->assetId))
        : std::nullopt;
    openLocalHistory(
        this, *entry.local, asset, c.inputs().queue,
        [self] {
            if (self)
                self->m_controller->refresh();
        },
        startNew);
}

// Static and given a weak pointer, because the view may be destroyed while the date dialog is
// open. The caller has checked `self` for the part before the wait; the fixed periods go straight
// to the controller.
QCoro::Task<> CompletedHistoryView::choose(QPointer<CompletedHistoryView> self,
                                           HistoryPeriod period)
{
    if (period != HistoryPeriod::custom) {
        self->m_controller->choose(period);
        co_return;
    }
    const std::optional<HistoryRange> range
        = co_await pickRange(self, self->m_controller->range(), self->m_controller->today());
    // Cancelling leaves the period and rows as they were, as the controller hears of the choice
    // only once there is a range.
    if (self && range)
        self->m_controller->choose(period, range);
}

void CompletedHistoryView::rebuild()
{
    CompletedHistoryController &c = *m_controller;
    QLayout *filters = m_filters->layout();
    // The filters are built anew as well, because the chosen chip, the caption and the icon
    // colours depend on the current state.
    clearHistoryLayout(filters);
    filters->setContentsMargins(14, 10, 14, 6);
    filters->addWidget(styled(&CV::small, QStringLiteral("Pre-start date")));
    auto *chips = new QWidget;
    auto *chipRow = new CVWrapLayout(8, 8, chips);
    const std::pair<HistoryPeriod, const char *> periods[] {
        {HistoryPeriod::today, "Today"},
        {HistoryPeriod::week, "7 days"},
        {HistoryPeriod::month, "30 days"},
        {HistoryPeriod::all, "All"},
        {HistoryPeriod::custom, "Custom dates"}};
    QPointer<CompletedHistoryView> self(this);
    for (const auto &[period, label] : periods) {
        // The init-capture stores the period by value in the handler, which runs long after the
        // loop has ended.
        auto *chip = new CVButton(QLatin1StringView(label), [self, period = period] {
            if (self)
                choose(self, period);
        });
        // Every chip as tall as a quiet one, the chosen one too.
        chip->setQuiet(true);
        chip->setFixedHeight(chip->sizeHint().height());
        // Only after the height is fixed does the chip take its real look: the chosen period is
        // the one that is not quiet.
        chip->setQuiet(period != c.period());
        chip->setObjectName(QStringLiteral("prestart-history-period-")
                            + QString::number(int(period)));
        chipRow->addWidget(chip);
    }
    filters->addWidget(chips);
    filters->addWidget(styled(&CV::small, rangeCaption(c.range())));
    m_progress->setVisible(c.serverLoading());

    // The painted tiles stay one widget through every rebuild.
    m_rows->removeWidget(m_list);
    clearRows(m_rows);
    // A platform message does not replace the list: the banner and "Retry" stand above whatever
    // rows are there, and a local message can appear along with them.
    if (c.serverMessage()) {
        m_rows->addWidget(new CVBanner(*c.serverMessage(), historyToneColour(HistoryTone::defect),
                                       QStringLiteral("cloud_off")));
        auto *retry = new CVButton(QStringLiteral("Retry"), [self] {
            if (self)
                self->m_controller->retry();
        });
        retry->setObjectName(QStringLiteral("prestart-history-retry"));
        retry->setQuiet(true);
        retry->setIconName(QStringLiteral("refresh"));
        m_rows->addWidget(retry, 0, Qt::AlignRight);
    }
    if (c.localMessage())
        m_rows->addWidget(new CVBanner(*c.localMessage(), historyToneColour(HistoryTone::defect),
                                       QStringLiteral("warning")));
    const QList<CompletedHistoryEntry> entries = c.entries();
    const bool loading = c.localLoading() || c.serverLoading();
    if (entries.isEmpty()) {
        // Signing in comes before loading, and loading before "No completed pre-starts", so an
        // unfinished request is not reported as an empty result.
        QString heading = c.signInRequired()
            ? QStringLiteral("Sign in to view completed pre-starts")
            : loading ? QStringLiteral("Loading completed pre-starts…")
                      : QStringLiteral("No completed pre-starts for these dates");
        QString note;
        // While loading, the note stays empty and emptyState() leaves the line out. Otherwise it
        // suggests another range only if the platform did answer without a message.
        if (!loading)
            note = c.signInRequired() ? QStringLiteral("Reopen this page after signing in.")
                : !c.serverMessage()
                ? QStringLiteral("Choose another date range to see earlier pre-starts.")
                : QStringLiteral("Connect and retry to see pre-starts from the platform.");
        m_rows->addWidget(emptyState(QStringLiteral("history"), heading, note, this));
    }
    // Called for an empty list too, so that tiles of the previous period disappear. Adding the
    // widget again places it below the banners built just before.
    m_list->setEntries(entries, c.assets());
    m_rows->addWidget(m_list);
    // A cursor means that the platform has further rows. While they are being fetched the button
    // has an empty handler, so a second press does not ask for the same page twice.
    if (c.nextCursor()) {
        auto *more = new CVButton(
            c.loadingMore() ? QStringLiteral("Loading…") : QStringLiteral("Load more"),
            c.loadingMore() ? std::function<void()>() : [self] {
                if (self)
                    self->m_controller->loadMore();
            });
        more->setObjectName(QStringLiteral("prestart-history-more"));
        more->setQuiet(true);
        more->setIconName(QStringLiteral("expand_more"));
        m_rows->addWidget(more);
    }
    m_rows->addStretch(1);
}
