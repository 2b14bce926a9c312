/*
 * Shows the quotes and invoices linked to a work order, with their lines and totals, and starts
 * the creation of new ones. The data lives in a state object; button clicks call it, and its
 * change signal makes the screen throw away its content and build it again from the state. From a
 * set width the list and the selected document stand side by side, below it one replaces the
 * other. Closing waits until the state allows it. The function at the end opens the screen and
 * hands back its result.
 */
#include "app/maintenance/records/maintenance_billing_screen.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_billing_pages.h"
#include "app/maintenance/records/maintenance_billing_state.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width in pixels at which the two panes appear: 899 still shows one, 900 shows both.
constexpr int kWideFrom = 900;

// Used for the whole page and for document lines, so two bars with this object name can exist at
// the same time.
QProgressBar *thinProgress(QWidget *parent)
{
    QProgressBar *bar = maintenanceToolProgress(parent);
    bar->setObjectName(QStringLiteral("maintenance-billing-progress"));
    return bar;
}

// A label above a selectable value, for each entry with text.
QWidget *factsColumn(const QList<QPair<QString, QString>> &entries, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const auto &[label, value] : entries) {
        // Skipping the whole entry avoids a label with nothing under it, so callers can pass
        // optional facts as empty texts.
        if (value.isEmpty())
            continue;
        column->addWidget(maintenanceToolLabel(label, box, 10, 500, true));
        QLabel *text = maintenanceToolLabel(value, box);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
    }
    return box;
}

// The stretch on the label pushes the sum to the right edge, which lines up the amounts of rows
// stacked below each other. `large` sets off the final total.
QWidget *amount(const QString &label, const MaintenanceValue &value, QWidget *parent,
                bool large = false)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const qreal size = large ? 16 : 13;
    const int weight = large ? 600 : 400;
    line->addWidget(maintenanceToolLabel(label, row, size, weight), 1);
    QLabel *sum = maintenanceToolLabel(maintenanceCurrency(value), row, size, weight);
    sum->setAlignment(Qt::AlignRight);
    line->addWidget(sum);
    return row;
}

// The count in the reply is preferred because the list is loaded in pages: with 25 held and a
// count of 60 it shows 60. Only a null count falls back to the 25 held.
QString countText(const MaintenanceValue &count, qsizetype held)
{
    return count.isNull() ? maintenanceNumber(qint64(held)) : maintenanceNumber(count);
}

} // namespace

MaintenanceBillingScreen::MaintenanceBillingScreen(MaintenanceScreenContext screen,
                                                   MaintenanceRecord order, QWidget *parent)
    : MaintenanceToolPage(parent)
    , m_state(new MaintenanceBillingState(std::move(screen), std::move(order), this))
{
    setObjectName(QStringLiteral("maintenance-billing"));
    applyMaintenanceTheme(this);
    // A close that was refused earlier is tried again on each change of the state. The wish is
    // cleared before the new attempt, and the rebuild is skipped because the page is about to
    // finish.
    connect(m_state, &MaintenanceBillingState::changed, this, [this] {
        if (m_closeWanted && m_state->canClose()) {
            m_closeWanted = false;
            requestClose();
            return;
        }
        rebuild();
    });
    connect(m_state, &MaintenanceBillingState::message, this, [this](const QString &text) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(SnackBar {.message = text});
    });
    // The first build gives the page content before any reply is there. Loading comes last, after
    // both signals are connected, so that no change or message it causes is missed.
    rebuild();
    m_state->load();
}

MaintenanceBillingScreen::~MaintenanceBillingScreen() = default;

// Answers from the state as it is now and, unlike requestClose, leaves no wish behind: a refusal
// here does not close the screen later.
QCoro::Task<bool> MaintenanceBillingScreen::confirmClose()
{
    co_return m_state->canClose();
}

bool MaintenanceBillingScreen::canPrepareUpdate() const
{
    return m_state->canPrepareUpdate();
}

// Has no co_await, and a QCoro task starts at once, so it has run to its end when the call
// returns. That is why the callers here can drop the task. `m_closing` is never set back in it,
// which keeps `finished` from being emitted twice by repeated clicks.
QCoro::Task<void> MaintenanceBillingScreen::requestClose()
{
    if (m_closing)
        co_return;
    // The refusal is remembered rather than shown; the handler of the state's change signal calls
    // again once closing is allowed.
    if (!m_state->canClose()) {
        m_closeWanted = true;
        co_return;
    }
    m_closing = true;
    Q_EMIT finished(std::nullopt);
}

void MaintenanceBillingScreen::resizeEvent(QResizeEvent *event)
{
    MaintenanceToolPage::resizeEvent(event);
    // Only crossing the limit changes the layout. Going from 850 to 880 pixels keeps the widgets,
    // and with them the scroll position; going from 880 to 920 builds them anew.
    if ((width() >= kWideFrom) != m_wide)
        rebuild();
}

// Builds the whole page from the state, so no widget has to be updated in place. Anything that
// must survive a rebuild, such as the selection or the filter, belongs in the state and not in a
// widget. `m_wide` is stored here because resizeEvent compares the next width with the layout last
// built.
void MaintenanceBillingScreen::rebuild()
{
    m_wide = width() >= kWideFrom;
    QVBoxLayout *column = replaceContent();
    const MaintenanceBillingState &state = *m_state;

    auto *back = maintenanceToolIcon(QStringLiteral("arrow_back"), QStringLiteral("Back"),
                                     QStringLiteral("maintenance-billing-back"), true, m_content);
    connect(back, &QToolButton::clicked, this, [this] { requestClose(); });
    auto *refresh = maintenanceToolIcon(QStringLiteral("refresh"),
                                        QStringLiteral("Refresh billing documents"),
                                        QStringLiteral("maintenance-billing-refresh"),
                                        !state.creating() && !state.loading(), m_content);
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->load(); });
    column->addWidget(
        maintenanceToolBar(QStringLiteral("Work order billing"), back, {refresh}, m_content));
    if (state.loading() || state.creating())
        column->addWidget(thinProgress(m_content));
    if (QWidget *shown = banner(m_content))
        column->addWidget(shown);
    // The order of the cases matters: without a billing object neither pane can be shown, so that
    // is ruled out before the width counts. A billing object still held during a reload stays
    // visible below the progress bar, since only its absence leads to the placeholder.
    if (!state.billing()) {
        QLabel *placeholder = maintenanceToolLabel(
            state.loading() ? QStringLiteral("Loading linked billing documents…")
                            : QStringLiteral("Billing is unavailable for this work order."),
            m_content, 13, 400, true);
        placeholder->setObjectName(QStringLiteral("maintenance-billing-placeholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        column->addWidget(placeholder, 1);
    } else if (m_wide) {
        auto *panes = new QHBoxLayout;
        panes->setSpacing(0);
        QWidget *list = collection(m_content);
        list->setFixedWidth(350);
        panes->addWidget(list);
        auto *divider = new QFrame(m_content);
        divider->setFrameShape(QFrame::VLine);
        panes->addWidget(divider);
        panes->addWidget(document(m_content), 1);
        column->addLayout(panes, 1);
    } else if (!state.selected()) {
        // In the narrow layout the selection alone decides which pane is seen. As it is kept in
        // the state, a document opened in the wide layout is still open when the window shrinks.
        column->addWidget(collection(m_content), 1);
    } else {
        // The only way back to the list in this layout is to drop the selection, which the bar's
        // own back button does not do: that one closes the screen.
        QPushButton *linked = maintenanceToolButton(
            QStringLiteral("Linked documents"), QStringLiteral("maintenance-billing-linked-back"),
            false, !state.creating(), m_content);
        linked->setIcon(maintenanceIcon(QStringLiteral("arrow_back"), CV::ink(m_content), 18));
        connect(linked, &QPushButton::clicked, this, [this] { m_state->clearSelection(); });
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 8, 16, 0);
        row->addWidget(linked);
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(document(m_content), 1);
    }
    showContent();
}

// Returns null when there is nothing to tell, and the caller then adds no widget. An error is
// shown in every case. A pending creation without an error is shown only when no attempt is
// running, as its outcome is then unknown; during the attempt the progress bar is enough.
QWidget *MaintenanceBillingScreen::banner(QWidget *parent)
{
    const MaintenanceBillingState &state = *m_state;
    const bool pending = state.pendingAction().has_value();
    if (!state.error() && !(pending && !state.creating()))
        return nullptr;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("maintenance-billing-banner"));
    // The selector names this one card, so the labels and buttons inside do not take on the red
    // background and round corners.
    card->setStyleSheet(
        QStringLiteral("#maintenance-billing-banner{background:%1;border-radius:10px}")
            .arg(CV::withAlpha(kMaintenanceRed, 0.14).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    QLabel *text = maintenanceToolError(
        state.error().value_or(QStringLiteral("Document creation could not be confirmed. Retry "
                                              "your original request to check its result.")),
        card);
    text->setObjectName(QStringLiteral("maintenance-billing-error"));
    column->addWidget(text);
    auto *buttons = new QHBoxLayout;
    // Retry repeats the action the state still holds and takes no new input, so it is offered only
    // while one is pending. It stays visible but disabled while the attempt runs.
    if (pending) {
        QPushButton *retry = maintenanceToolButton(QStringLiteral("Retry original request"),
                                                   QStringLiteral("maintenance-billing-retry"),
                                                   true, !state.creating(), card);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->attemptCreation(); });
        buttons->addWidget(retry);
    }
    QPushButton *refresh
        = maintenanceToolButton(QStringLiteral("Refresh documents"),
                                QStringLiteral("maintenance-billing-refresh-documents"), false,
                                !state.creating() && !state.loading(), card);
    connect(refresh, &QPushButton::clicked, this, [this] { m_state->load(); });
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The wrapper supplies the space around the card, which would otherwise be painted as part of
    // its background.
    auto *outer = new QWidget(parent);
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(16, 12, 16, 0);
    margin->addWidget(card);
    return outer;
}

// The state runs the creation and calls back for the user's consent; the screen only supplies the
// dialog. The callback holds a QPointer, which reads as null once the screen is deleted, where a
// captured `this` would dangle.
void MaintenanceBillingScreen::raise(const QString &action)
{
    QPointer<MaintenanceBillingScreen> self(this);
    m_state->confirmCreate(action, [self](QString title, QStringList lines, QString confirm) {
        return askMaintenanceTool(self, std::move(title), std::move(lines), std::move(confirm),
                                  QStringLiteral("maintenance-billing-confirm"));
    });
}

// Builds the list pane: the order's head, the create buttons, the counts, the filter and the
// cards, then the buttons that fetch more. It reads the state only; the handlers it connects are
// what change it.
QWidget *MaintenanceBillingScreen::collection(QWidget *parent)
{
    const MaintenanceBillingState &state = *m_state;
    const MaintenanceValue data = state.data();
    const MaintenanceRecord &order = state.order();
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(maintenanceToolLabel(
        maintenanceDisplayId(MaintenanceSection::orders, order.id), content, 11, 500, true));
    column->addWidget(maintenanceToolLabel(order.title, content, 18, 600));
    if (const QString customer = maintenanceText(data[u"customer"]); !customer.isEmpty())
        column->addWidget(maintenanceToolLabel(customer, content, 13, 400, true));
    column->addWidget(maintenanceToolLabel(QStringLiteral("Chargeable total  ")
                                               + maintenanceCurrency(data[u"total"]),
                                           content, 13, 500));
    // Two separate conditions apply: the action list decides whether a create button exists,
    // canRaise whether it can be pressed. A button can therefore be visible but disabled.
    const QStringList actions = state.actions();
    auto *raises = new QHBoxLayout;
    if (actions.contains(u"raise_quote")) {
        QPushButton *quote = maintenanceToolButton(
            QStringLiteral("Create quote"), QStringLiteral("maintenance-billing-create-quote"),
            true, state.canRaise(), content);
        quote->setIcon(maintenanceIcon(QStringLiteral("request_quote"), CV::onColour(CV::brand())));
        connect(quote, &QPushButton::clicked, this,
                [this] { raise(QStringLiteral("raise_quote")); });
        raises->addWidget(quote);
    }
    if (actions.contains(u"raise_invoice")) {
        QPushButton *invoice = maintenanceToolButton(
            QStringLiteral("Create invoice"), QStringLiteral("maintenance-billing-create-invoice"),
            false, state.canRaise(), content);
        invoice->setIcon(maintenanceIcon(QStringLiteral("receipt_long"), CV::ink(content)));
        connect(invoice, &QPushButton::clicked, this,
                [this] { raise(QStringLiteral("raise_invoice")); });
        raises->addWidget(invoice);
    }
    raises->addStretch(1);
    column->addLayout(raises);
    // isBool comes first so that a missing value is not taken for "no": only an explicit false
    // brings up a note. At most one note appears, and the lack of chargeable work goes before the
    // missing right to write.
    if (data[u"billable"].isBool() && !data[u"billable"].isTrue())
        column->addWidget(maintenanceToolLabel(
            QStringLiteral("This work order has no chargeable parts or labour to bill."), content,
            13, 400, true));
    else if (data[u"can_write"].isBool() && !data[u"can_write"].isTrue())
        column->addWidget(maintenanceToolLabel(
            QStringLiteral("Billing documents are read only for this account."), content, 13, 400,
            true));
    column->addWidget(maintenanceToolLabel(QStringLiteral("Linked documents"), content, 14, 600));
    const QList<MaintenanceValue> documents = state.documents();
    // Counts all documents held, whatever the filter, as a fallback for null counts in the reply.
    // Whatever is not a quote counts as an invoice: 5 held with 2 quotes gives 3 invoices.
    qsizetype quotes = 0;
    for (const MaintenanceValue &document : documents)
        quotes += document[u"kind"] == MaintenanceValue(QStringLiteral("quote")) ? 1 : 0;
    column->addWidget(
        maintenanceToolLabel(countText(data[u"quote_count"], quotes) + QStringLiteral(" quotes · ")
                                 + countText(data[u"invoice_count"], documents.size() - quotes)
                                 + QStringLiteral(" invoices"),
                             content, 12, 400, true));
    auto *chips = new QHBoxLayout;
    // Apart from "all", the filter values must equal the documents' `kind` texts, because the
    // loops below compare them directly. They also form the end of the chips' object names.
    for (const auto &[filter, label] :
         QList<QPair<QString, QString>> {{QStringLiteral("all"), QStringLiteral("All")},
                                         {QStringLiteral("quote"), QStringLiteral("Quotes")},
                                         {QStringLiteral("invoice"), QStringLiteral("Invoices")}}) {
        QPushButton *chip
            = maintenanceToolButton(label, QStringLiteral("maintenance-billing-filter-") + filter,
                                    state.filter() == filter, !state.creating(), content);
        chip->setCheckable(true);
        chip->setChecked(state.filter() == filter);
        // The handler lives longer than the temporary list that `filter` refers to, so it takes
        // its own copy.
        connect(chip, &QPushButton::clicked, this,
                [this, filter = filter] { m_state->setFilter(filter); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    int shown = 0;
    const std::optional<MaintenanceValue> &selected = state.selected();
    for (const MaintenanceValue &document : documents) {
        if (state.filter() != u"all" && document[u"kind"] != MaintenanceValue(state.filter()))
            continue;
        ++shown;
        // Both id and kind must match, or a quote and an invoice with the same id would both be
        // highlighted.
        const bool current = selected && (*selected)[u"id"] == document[u"id"]
            && (*selected)[u"kind"] == document[u"kind"];
        QPushButton *card = maintenanceToolButton(
            maintenanceText(document[u"number"]) + u'\n'
                + maintenanceBillingLabel(document[u"kind"]) + QStringLiteral(" · ")
                + maintenanceBillingLabel(document[u"status"]) + u'\n'
                + maintenanceCurrency(document[u"total"]),
            QStringLiteral("maintenance-billing-document-") + maintenanceText(document[u"kind"])
                + u'-' + maintenanceText(document[u"id"]),
            current, !state.creating(), content);
        // Appended to the style the button already has, so its colours for the selected and normal
        // look stay.
        card->setStyleSheet(card->styleSheet()
                            + QStringLiteral("QPushButton{text-align:left;padding:8px 14px}"));
        // The text has three lines (number, kind with status, total). At a line spacing of 17
        // pixels this gives 3 × 17 + 24 = 75 pixels; a changed number of text lines needs a
        // changed factor here.
        card->setMinimumHeight(card->fontMetrics().lineSpacing() * 3 + 24);
        card->setIcon(maintenanceIcon(QStringLiteral("chevron_right"), CV::muted(content)));
        // Mirrors the button so that the chevron sits on the right of the text, where a push
        // button otherwise puts its icon on the left.
        card->setLayoutDirection(Qt::RightToLeft);
        connect(card, &QPushButton::clicked, this,
                [this, document] { m_state->selectDocument(document); });
        column->addWidget(card);
    }
    // Counts the cards after filtering, so the note also appears when documents are held but none
    // is of the chosen kind. A button to load more may still follow it.
    if (shown == 0) {
        QLabel *none = maintenanceToolLabel(QStringLiteral("No linked documents found."), content,
                                            13, 400, true);
        none->setObjectName(QStringLiteral("maintenance-billing-empty"));
        column->addWidget(none);
    }
    // Quotes and invoices are paged apart, each with its own cursor, error and running flag. With
    // the filter on "all" there can be two buttons, and a failure for one kind leaves the other
    // usable.
    for (const QString &kind : {QStringLiteral("quote"), QStringLiteral("invoice")}) {
        if ((state.filter() != u"all" && state.filter() != kind) || !state.nextCursor(kind))
            continue;
        const std::optional<QString> failure = state.moreError(kind);
        if (failure)
            column->addWidget(maintenanceToolError(*failure, content));
        // The same button serves for the first try and the retry, with only the label changing. It
        // is disabled when the state is stale because a page of another revision cannot be joined
        // to the list; a reload has to come first.
        QPushButton *more = maintenanceToolButton(
            (failure ? QStringLiteral("Retry more ") : QStringLiteral("Load more ")) + kind + u's',
            QStringLiteral("maintenance-billing-more-") + kind, false,
            !state.creating() && !state.loading() && !state.stale() && !state.loadingMore(kind),
            content);
        more->setIcon(maintenanceIcon(state.loadingMore(kind) ? QStringLiteral("hourglass_top")
                                                              : QStringLiteral("expand_more"),
                                      CV::ink(content)));
        connect(more, &QPushButton::clicked, this, [this, kind] { m_state->moreDocuments(kind); });
        column->addWidget(more);
    }
    if (state.stale()) {
        QPushButton *changed
            = maintenanceToolButton(QStringLiteral("Refresh changed documents"),
                                    QStringLiteral("maintenance-billing-refresh-changed"), false,
                                    !state.creating() && !state.loading(), content);
        connect(changed, &QPushButton::clicked, this, [this] { m_state->load(); });
        column->addWidget(changed);
    }
    column->addStretch(1);
    return maintenanceToolScroller(content, parent);
}

// Builds the pane of the selected document: head, dates, lines and totals. Rebuild calls it
// without a selection only in the wide layout, where the hint then fills the right side.
QWidget *MaintenanceBillingScreen::document(QWidget *parent)
{
    const MaintenanceBillingState &state = *m_state;
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    if (!state.selected()) {
        QLabel *hint = maintenanceToolLabel(
            QStringLiteral("Select a linked quote or invoice to review its lines, tax and totals."),
            content, 13, 400, true);
        hint->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(hint);
        column->addStretch(1);
        return maintenanceToolScroller(content, parent);
    }
    const MaintenanceValue document = *state.selected();
    QLabel *number = maintenanceToolLabel(maintenanceText(document[u"number"]), content, 20, 600);
    number->setObjectName(QStringLiteral("maintenance-billing-number"));
    column->addWidget(number);
    column->addWidget(maintenanceToolLabel(maintenanceBillingLabel(document[u"kind"])
                                               + QStringLiteral(" · ")
                                               + maintenanceBillingLabel(document[u"status"]),
                                           content, 13, 400, true));
    // A null date becomes an empty text, which factsColumn leaves out. A quote without a due date
    // thus shows no "Due" label.
    const auto dateOf = [&](QStringView key) {
        return document[key].isNull() ? QString() : maintenanceDate(document[key]);
    };
    column->addWidget(
        factsColumn({{QStringLiteral("Created"), maintenanceDateTime(document[u"created_at"])},
                     {QStringLiteral("Issued"), dateOf(u"issued_date")},
                     {QStringLiteral("Due"), dateOf(u"due_date")},
                     {QStringLiteral("Valid until"), dateOf(u"valid_until")},
                     {QStringLiteral("Reference"), maintenanceText(document[u"reference"])}},
                    content));
    column->addWidget(maintenanceToolLabel(QStringLiteral("Document lines"), content, 14, 600));
    // Entries that are not maps are dropped before counting, so the number shown equals the number
    // of line cards below.
    QList<MaintenanceValue> lines;
    for (const MaintenanceValue &line : document[u"lines"].items()) {
        if (line.isMap())
            lines.append(line);
    }
    // With 25 lines held and a `line_count` of 60 this reads "25 of 60 lines loaded"; with a null
    // count it reads "25 of 25".
    QLabel *count = maintenanceToolLabel(
        maintenanceNumber(qint64(lines.size())) + QStringLiteral(" of ")
            + countText(document[u"line_count"], lines.size()) + QStringLiteral(" lines loaded"),
        content, 12, 400, true);
    count->setObjectName(QStringLiteral("maintenance-billing-line-count"));
    column->addWidget(count);
    if (state.loadingLines())
        column->addWidget(thinProgress(content));
    // Shared by the retry and load buttons: no lines are fetched during a creation or a reload,
    // nor while the state is stale, when the held lines and a new page could be of different
    // revisions.
    const bool blocked = state.creating() || state.loading() || state.stale();
    if (const std::optional<QString> &failure = state.linesError()) {
        QLabel *text = maintenanceToolError(*failure, content);
        text->setObjectName(QStringLiteral("maintenance-billing-lines-error"));
        column->addWidget(text);
        QPushButton *retry
            = maintenanceToolButton(QStringLiteral("Retry document lines"),
                                    QStringLiteral("maintenance-billing-lines-retry"), false,
                                    !blocked && !state.loadingLines(), content);
        // `lines_loaded` tells which request failed. If it is true, lines are already there and
        // the retry asks for more, as the load button does; otherwise the first load is repeated.
        const bool more = document[u"lines_loaded"].isTrue();
        connect(retry, &QPushButton::clicked, this, [this, more] { m_state->loadLines(more); });
        column->addWidget(retry);
    }
    if (state.stale()) {
        QPushButton *changed
            = maintenanceToolButton(QStringLiteral("Refresh changed documents"),
                                    QStringLiteral("maintenance-billing-refresh-changed-lines"),
                                    false, !state.creating() && !state.loading(), content);
        connect(changed, &QPushButton::clicked, this, [this] { m_state->load(); });
        column->addWidget(changed);
    }
    for (const MaintenanceValue &line : lines) {
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("maintenance-billing-line-")
                            + maintenanceText(line[u"id"]));
        card->setFrameShape(QFrame::StyledPanel);
        auto *row = new QHBoxLayout(card);
        auto *text = new QVBoxLayout;
        text->addWidget(maintenanceToolLabel(maintenanceText(line[u"description"]), card));
        text->addWidget(maintenanceToolLabel(maintenanceNumber(line[u"quantity"])
                                                 + QStringLiteral(" × ")
                                                 + maintenanceCurrency(line[u"unit_price"]),
                                             card, 12, 400, true));
        row->addLayout(text, 1);
        row->addWidget(maintenanceToolLabel(maintenanceCurrency(line[u"amount"]), card, 13, 500));
        column->addWidget(card);
    }
    // Left out after a failure, when the retry button above takes its place; otherwise two buttons
    // would send the same request.
    if (document[u"next_cursor"].isText() && !state.linesError()) {
        QPushButton *more = maintenanceToolButton(
            QStringLiteral("Load more lines"), QStringLiteral("maintenance-billing-more-lines"),
            false, !blocked && !state.loadingLines(), content);
        more->setIcon(maintenanceIcon(QStringLiteral("expand_more"), CV::ink(content)));
        connect(more, &QPushButton::clicked, this, [this] { m_state->loadLines(true); });
        column->addWidget(more);
    }
    // The sums are read from the document and not added up from the cards, so they do not depend
    // on how many lines have been loaded so far.
    column->addWidget(amount(QStringLiteral("Subtotal"), document[u"subtotal"], content));
    // The document may name its own tax; the plain word stands in only when that label is empty.
    const QString taxLabel = maintenanceText(document[u"tax_label"]);
    column->addWidget(amount(taxLabel.isEmpty() ? QStringLiteral("Tax") : taxLabel,
                             document[u"tax_amount"], content));
    auto *rule = new QFrame(content);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    column->addWidget(amount(QStringLiteral("Total"), document[u"total"], content, true));
    column->addWidget(factsColumn({{QStringLiteral("Notes"), maintenanceText(document[u"notes"])},
                                   {QStringLiteral("Terms"), maintenanceText(document[u"terms"])}},
                                  content));
    column->addStretch(1);
    return maintenanceToolScroller(content, parent);
}

// Gives back nullopt at once, without opening a page, when there is no context, no navigator above
// it, or no record in the request. `context` is used only before the wait, so it need not outlive
// the open screen.
QCoro::Task<std::optional<QString>> showMaintenanceBillingScreen(QWidget *context,
                                                                 MaintenanceScreenContext screen,
                                                                 MaintenanceToolRequest request)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator || !request.record)
        co_return std::nullopt;
    // The page gets a copy of `screen`, and only the later call moves from it. Swapping the two
    // steps, or moving here, would leave one of them with an emptied value.
    auto *page = new MaintenanceBillingScreen(screen, *request.record, navigator);
    QCoro::Task<std::optional<QString>> shown
        = showMaintenanceToolPage(page, QStringLiteral("maintenance-billing"), std::move(screen));
    const std::optional<QString> order = co_await std::move(shown);
    co_return order;
}
