/*
 * Searches the user's account as they type, on Return or from a scanned code, and lists matching
 * local entries above the account's results. Each trigger ends in search(), which awaits the API
 * and then has rebuild() draw the page afresh from the members. m_generation ties a reply to the
 * input that asked for it: each new input raises it, and a reply carrying an older number is
 * dropped. m_abort holds the trigger of the request in flight, so a newer one can cancel it.
 * Choices leave through onSelect and onSelectLocal.
 */
#include "app/native_hub/screens/native_search_screen.h"

#include "app/bridges/scanner_screen.h"
#include "app/desktop/macos_app_bar.h"
#include "app/native_hub/native_scanned_query.h"
#include "app/native_hub/screens/native_hub_theme.h"
#include "app/native_hub/screens/native_inbox_feed.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/native_hub/screens/native_search_texts.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Shared by the search field's column and the results' body, so both stop growing at the same
// width.
constexpr int kSearchMaxWidth = 1000;
constexpr int kMaxQuery = 120;

// Recognises a web link that leads to the asset's own Asset Control page, under either spelling of
// the path. The asset_id must be this result's: on asset 42, a link with asset_id=43 is not a
// match and keeps its button. card() leaves the matches out because it adds its own button for
// that page.
bool isAssetControlLink(const NativeHubAction &action, const NativeSearchResult &result)
{
    if (action.kind() != NativeHubAction::Kind::web || result.type != u"asset"_s)
        return false;
    const QUrl url(*action.path());
    return (url.path() == u"/asset-control-2/"_s || url.path() == u"/asset_control_2/"_s)
        && QUrlQuery(url).queryItemValue(u"asset_id"_s) == result.id;
}

// Builds the action through the same JSON form that fromJson() parses. Asset 42 of client 7 gets
// the path "/asset-control-2/?asset_id=42&client_id=7"; without a client, client_id is missing
// from both the path and the JSON.
NativeHubAction assetControlAction(const NativeSearchResult &result)
{
    QUrlQuery query;
    query.addQueryItem(u"asset_id"_s, result.id);
    if (result.clientId)
        query.addQueryItem(u"client_id"_s, *result.clientId);
    QJsonObject json {{u"kind"_s, u"web"_s},
                      {u"asset_id"_s, result.id},
                      {u"path"_s, u"/asset-control-2/?"_s + query.toString()}};
    if (result.clientId)
        json.insert(u"client_id"_s, *result.clientId);
    return NativeHubAction::fromJson(json);
}

} // namespace

NativeSearchScreen::NativeSearchScreen(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"native-search"_s);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new MacosAppBar(u"Search · My account"_s, this);
    bar->setBackgroundColour(CV::headerColour(this));
    bar->setForegroundColour(QColor(Qt::white));
    layout->addWidget(bar);

    // The field and its caption, centred up to the page's width.
    auto *top = new QWidget(this);
    auto *centre = new QHBoxLayout(top);
    centre->setContentsMargins(16, 12, 16, 4);
    auto *column = new QWidget(top);
    column->setMaximumWidth(kSearchMaxWidth);
    centre->addWidget(column);
    auto *fields = new QVBoxLayout(column);
    fields->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(column);
    m_field->setObjectName(u"native-global-search"_s);
    m_field->setPlaceholderText(u"Name, reference, serial, IMEI or category"_s);
    m_field->setAccessibleName(u"Search your account"_s);
    m_field->setMaxLength(kMaxQuery);
    m_field->setClearButtonEnabled(true);
    auto *entry = new QHBoxLayout;
    entry->addWidget(m_field, 1);
    m_scan = new CVIconButton(u"qr_code_scanner"_s, u"Scan QR code or barcode"_s, QSize(36, 36), 22,
                              column);
    m_scan->setObjectName(u"native-search-scan"_s);
    m_scan->setColour(CV::ink(this));
    connect(m_scan, &QAbstractButton::clicked, this, [this] { detach(scan()); });
    entry->addWidget(m_scan);
    fields->addLayout(entry);
    fields->addWidget(
        nativeHubPlainLabel(CV::small(this), u"Clients, customers, sites and assets"_s, column));
    layout->addWidget(top);
    m_progress = nativeHubBusyBar(this);
    layout->addWidget(m_progress);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounce);
    // The text and generation are read when the timer fires, not when it starts. Each edit stops
    // the timer and raises the generation, so the pair belongs to the latest edit.
    connect(&m_debounce, &QTimer::timeout, this, [this] { detach(search(query(), m_generation)); });
    // textEdited leaves out text set by code. Deleting the last character by hand emits
    // textChanged as well, so changed() then runs twice and ends in the same empty state.
    connect(m_field, &QLineEdit::textEdited, this, &NativeSearchScreen::changed);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The field's clear button empties it without an edit.
        if (text.isEmpty())
            changed();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &NativeSearchScreen::submit);
    rebuild();
}

void NativeSearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; coming back to the page later leaves it where it was.
    if (std::exchange(m_focusGiven, true))
        return;
    // After the turn that shows it: the navigator hands the keyboard to the
    // page it pushed once the page is shown, and the field takes it from
    // there, so the first keys typed land in it.
    QMetaObject::invokeMethod(
        m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); },
        Qt::QueuedConnection);
}

NativeSearchScreen::~NativeSearchScreen()
{
    // Raised before the abort: should that resume a waiting search at once, its QPointer is still
    // set during this destructor, and the old generation is what makes it return without
    // rebuilding.
    ++m_generation;
    abortInFlight();
}

QString NativeSearchScreen::query() const
{
    return m_field->text().trimmed();
}

// Drops everything that belonged to the previous text before the new text is searched, so old
// results never stand under a new query.
void NativeSearchScreen::changed()
{
    m_debounce.stop();
    abortInFlight();
    ++m_generation;
    m_results.clear();
    m_error.reset();
    // Set while the debounce is still running, so the busy bar shows at once and rebuild() doesn't
    // claim there are no matches before a request was made. The size is that of the trimmed text:
    // "a " counts as one character and starts nothing.
    m_searching = query().size() >= 2;
    if (m_searching)
        m_debounce.start();
    rebuild();
}

// Return skips the wait. Stopping the timer keeps the same text from being searched a second time
// when it would have fired. The results on screen stay until the reply, as the text may be
// unchanged.
void NativeSearchScreen::submit()
{
    m_debounce.stop();
    if (query().size() < 2)
        return;
    detach(search(query(), ++m_generation));
}

// Reads a code with the scanner and searches it at once. The page may be destroyed while the
// scanner is open, so `self` is checked before any member is touched after the await.
QCoro::Task<> NativeSearchScreen::scan()
{
    QPointer<NativeSearchScreen> self(this);
    if (m_scanning)
        co_return;
    m_field->clearFocus();
    m_scanning = true;
    m_scan->setEnabled(false);
    const std::optional<QString> read = co_await ScannerScreen::scan(this, u"all"_s);
    if (!self)
        co_return;
    m_scanning = false;
    m_scan->setEnabled(true);
    // No code was read: the field, the results and a search already running stay as they were.
    if (!read)
        co_return;
    const std::optional<QString> scanned = scannedSearchQuery(*read);
    if (!scanned) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(
                {.message = u"That code could not be searched. Scan a pre-start code, IMEI or "
                            "serial, or enter the identifier."_s,
                 .duration = std::chrono::seconds(4)});
        co_return;
    }
    // From here the scanned text replaces whatever was typed: a pending debounce or a running
    // request for the old text must not fill the page afterwards.
    m_debounce.stop();
    abortInFlight();
    // Blocking the signals keeps textChanged from reaching changed(), which would raise the
    // generation again and make the search below outdated before it starts.
    const int generation = ++m_generation;
    // Not an edit: the field shows what is searched at once.
    const QSignalBlocker quiet(m_field);
    m_field->setText(*scanned);
    m_field->setCursorPosition(int(scanned->size()));
    m_results.clear();
    detach(search(*scanned, generation));
}

// Matches without regard to case, in the order given, up to kMaxLocalResults. An empty query is
// contained in any text, so the first entries show before anything is typed. Title and subtitle
// are joined by a space: "Van 12" with "Map" is found by "van" and also by "12 map".
QList<NativeHubLocalResult> NativeSearchScreen::visibleLocalResults() const
{
    const QString text = query().toLower();
    QList<NativeHubLocalResult> visible;
    for (const NativeHubLocalResult &entry : m_inputs.localResults) {
        if (visible.size() == kMaxLocalResults)
            break;
        if ((entry.title + u' ' + entry.subtitle).toLower().contains(text))
            visible.append(entry);
    }
    return visible;
}

void NativeSearchScreen::abortInFlight()
{
    // The member is emptied before abort() runs, so code reacting to the abort finds no request in
    // flight and a second call does nothing.
    if (const std::shared_ptr<LiveMapAbortTrigger> trigger = std::exchange(m_abort, nullptr))
        trigger->abort();
}

// Runs one request and shows its outcome. The text is taken by value because the coroutine
// outlives the caller's temporary. Callers pass the generation current at the call; it is compared
// again after the await, where it may have moved on.
QCoro::Task<> NativeSearchScreen::search(QString text, int generation)
{
    QPointer<NativeSearchScreen> self(this);
    if (generation != m_generation)
        co_return;
    abortInFlight();
    const std::shared_ptr<LiveMapAbortTrigger> trigger = std::make_shared<LiveMapAbortTrigger>();
    m_abort = trigger;
    m_searching = true;
    m_error.reset();
    // Shows the busy bar and removes an earlier error before the wait begins.
    rebuild();
    const LiveMapContext context = LiveMapContext().withAbortTrigger(trigger);
    std::optional<NativeSearchPage> page;
    // The exception is kept rather than handled in the catch blocks, so that every outcome first
    // passes the checks below, starting with whether the page still exists.
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        page = co_await m_inputs.api.search(text, context);
    } catch (const LiveMapException &error) {
        cancelled = error.cancelled();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A newer search may have stored its own trigger by now; clearing that one would leave its
    // request impossible to cancel.
    if (m_abort == trigger)
        m_abort.reset();
    // If generation 4 replies after 5 has begun, it stops here: the results, the error and the
    // busy bar now belong to 5.
    if (generation != m_generation || cancelled)
        co_return;
    // No page means an exception was caught. The earlier results are then kept, so after a
    // repeated search fails they remain below the error.
    if (page)
        m_results = page->results;
    else
        m_error = NativeInboxFeed::errorText(failure, u"Search could not load. Try again."_s);
    m_searching = false;
    rebuild();
}

QWidget *NativeSearchScreen::card(const NativeSearchResult &result)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(nativeHubPlainLabel(CV::heading(this), result.title, content));
    const QString subtitle = nativeSearchSubtitle(result);
    if (!subtitle.isEmpty())
        column->addWidget(nativeHubPlainLabel(CV::body(this), subtitle, content));
    const QString identifiers = nativeSearchIdentifiers(result);
    if (!identifiers.isEmpty())
        column->addWidget(nativeHubPlainLabel(CV::small(this), identifiers, content));
    auto *actions = new QWidget(content);
    auto *row = new CVWrapLayout(8, 4, actions);
    // Returns the button so that the caller can name it. The action and title are copied into the
    // handler, since the result they come from is replaced by the next search.
    const auto offer
        = [this, row, title = result.title](const NativeHubAction &action, const QString &label) {
              auto *button = new CVButton(label, [this, action, title] {
                  if (m_inputs.onSelect)
                      m_inputs.onSelect({action, title, std::nullopt});
              });
              button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
              button->setQuiet(true);
              row->addWidget(button);
              return button;
          };
    for (const NativeHubAction &action : result.actions) {
        if (!isAssetControlLink(action, result))
            offer(action, nativeInboxActionLabel(action));
    }
    // Each asset gets this button, whether or not its own actions included the link.
    if (result.type == u"asset"_s)
        offer(assetControlAction(result), u"Asset Control"_s)
            ->setObjectName(u"native-search-asset-control-"_s + result.id);
    column->addWidget(actions);
    auto *card = new CVCard(content);
    card->setObjectName(u"native-search-"_s + result.type + u'-' + result.id);
    return card;
}

// Draws the whole page from the current members, so a change to the results, the error or the
// searching flag shows only after a call to this.
void NativeSearchScreen::rebuild()
{
    m_progress->setVisible(m_searching);
    // Deleted later, not at once: Retry sits on this page, and its press reaches rebuild() through
    // search() while the button's handler is still running.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    auto *body = new QWidget(page);
    body->setMaximumWidth(kSearchMaxWidth);
    outer->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    const bool tooShort = query().size() < 2;
    const QList<NativeHubLocalResult> local = visibleLocalResults();
    if (!local.isEmpty())
        layout->addWidget(
            nativeHubPlainLabel(CV::heading(this), u"Open tabs and saved views"_s, body));
    for (const NativeHubLocalResult &entry : local) {
        auto *row = new CVButton(entry.title + u" · "_s + entry.subtitle, [this, entry] {
            if (m_inputs.onSelectLocal)
                m_inputs.onSelectLocal(entry);
        });
        row->setIconName(entry.icon);
        row->setQuiet(true);
        row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        layout->addWidget(row, 0, Qt::AlignLeft);
    }
    // With results, the headings of their groups take this one's place.
    if (m_results.isEmpty())
        layout->addWidget(nativeHubPlainLabel(CV::heading(this), u"Your account"_s, body));
    if (tooShort)
        layout->addWidget(
            nativeHubPlainLabel(CV::body(this),
                                u"Enter at least two characters to search your permitted "
                                u"clients, customers, sites and assets."_s,
                                body));
    if (m_error) {
        layout->addWidget(nativeHubPlainLabel(CV::body(this), *m_error, body));
        auto *retry = new CVButton(
            u"Retry"_s, [this] { detach(search(query(), ++m_generation)); }, body);
        retry->setIconName(u"refresh"_s);
        retry->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        layout->addWidget(retry, 0, Qt::AlignLeft);
    }
    // Shown only once a search has finished without error, so an empty list while waiting isn't
    // reported as no match.
    if (!m_searching && !m_error && !tooShort && m_results.isEmpty())
        layout->addWidget(nativeHubPlainLabel(
            CV::body(this), u"No matching clients, customers, sites or assets."_s, body));
    // Groups follow the first appearance of each type: asset, site, asset gives the assets (2) and
    // then the sites (1), with each group keeping the reply's order.
    QStringList types;
    for (const NativeSearchResult &result : m_results) {
        if (!types.contains(result.type))
            types.append(result.type);
    }
    for (const QString &type : types) {
        // The pointers lead into m_results, which stays unchanged during this call; they must not
        // be kept beyond it.
        QList<const NativeSearchResult *> group;
        for (const NativeSearchResult &result : m_results) {
            if (result.type == type)
                group.append(&result);
        }
        layout->addWidget(nativeHubPlainLabel(
            CV::heading(this), u"%1 (%2)"_s.arg(nativeSearchGroupTitle(type)).arg(group.size()),
            body));
        for (const NativeSearchResult *result : group)
            layout->addWidget(card(*result));
    }
    layout->addStretch(1);
    // Set last, with the layout complete, because QScrollArea needs the widget's layout in place
    // beforehand. It also takes ownership of the page.
    m_scroll->setWidget(page);
}
