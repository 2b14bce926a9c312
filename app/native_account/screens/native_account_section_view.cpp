/*
 * Loads one account section from the platform and draws it as a column of cards with its add,
 * edit, remove and download actions. load() fetches and parses the page, and show() rebuilds the
 * whole content from the loading, busy, error and data members, so a state change becomes visible
 * only after another show(). edit() and remove() finish a successful change by loading again
 * instead of patching the data in place. The coroutines may outlive the view or be overtaken by a
 * newer load, so after waiting they check a QPointer and, where it matters, the generation count
 * before they touch members.
 */
#include "app/native_account/screens/native_account_section_view.h"

#include "app/native_account/native_account_api.h"
#include "app/native_account/native_account_change_response.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_section_paths.h"
#include "app/native_account/native_account_section_reader.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/screens/native_account_dialog.h"
#include "app/native_account/screens/native_account_labels.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/native_account/screens/native_account_section_editor.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString kSectionNotUpdated
    = QStringLiteral("This account section could not be updated. Please try again.");
constexpr int kMostWidth = 760;

} // namespace

// m_transport is taken from the member m_api, because the parameter has already been moved from;
// m_api must therefore stay declared before it.
NativeAccountSectionView::NativeAccountSectionView(std::shared_ptr<NativeAccountApi> api,
                                                   NativeAccountSection section,
                                                   OpenDocument onOpenDocument, QWidget *parent)
    : QWidget(parent)
    , m_api(std::move(api))
    , m_transport(m_api->transport())
    , m_section(section)
    , m_onOpenDocument(std::move(onOpenDocument))
{
    setObjectName(QStringLiteral("native-account-section"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *column = new QWidget(this);
    column->setMaximumWidth(kMostWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // As wide as it may be, centred: what is left goes to the sides.
    outer->addStretch(1);
    // Below the cap the 1:100:1 stretches give the column nearly everything: of 510 pixels inside
    // the margins about 500. From roughly 775 pixels on it stays at kMostWidth and the sides grow.
    outer->addWidget(column, 100, Qt::AlignTop);
    outer->addStretch(1);
    // Must come last, since load() calls show(), which adds to m_column. The task is not awaited:
    // a QCoro task starts at once and runs on after its handle is gone, so the progress indicator
    // is already in place when the constructor returns.
    load();
}

NativeAccountSectionView::~NativeAccountSectionView()
{
    // QPointers to this view are cleared only once the base class destructors run. Until then the
    // changed count makes a load() or edit() that resumes give up.
    ++m_generation;
}

QUrl NativeAccountSectionView::historyDownloadUrl() const
{
    // Only the origin comes from the account; path and query are replaced, so the link stays on
    // the account's own host.
    QUrl url = m_transport->account().origin;
    url.setPath(QStringLiteral("/website-user-history/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("website_user_id"),
                       QString::number(m_transport->account().websiteUserId));
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("download"));
    url.setQuery(query);
    return url;
}

QCoro::Task<void> NativeAccountSectionView::load()
{
    // Each load makes the earlier ones stale. If one load took 4 and a refresh() then takes 5, the
    // answer to the first finds 4 != 5 and is dropped, whichever arrives first.
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    // Without data edit() and remove() return at once, so nothing can be changed from records that
    // are being replaced.
    m_data.reset();
    show();
    QPointer<NativeAccountSectionView> self(this);
    // The view may be destroyed during the waits below. These local copies keep the transport
    // alive and spare the coroutine from reading members before it has checked `self`.
    std::shared_ptr<NativeAccountTransport> transport = m_transport;
    const NativeAccountSection section = m_section;
    std::optional<NativeAccountSectionData> data;
    std::optional<QString> error;
    try {
        const SavedTabsAccount &account = transport->account();
        const QString path = nativeAccountSectionPath(section);
        NativeAccountResponse response = co_await transport->getHtml(
            path, nativeAccountSectionQuery(section, account.websiteUserId));
        checkNativeAccountResponse(response);
        // A history page runs to megabytes: reading it, and freeing its parsed
        // page after, stay off the UI thread.
        QCoro::Task<NativeAccountSectionData> read = readNativeAccountSection(
            std::move(response), section, account.origin, account.websiteUserId);
        data = co_await std::move(read);
    } catch (...) {
        // Every failure, from the request to the parsing, ends as a message here, so callers that
        // drop the task or await it need no handling of their own.
        error = NativeAccountScreenRules::failureMessage(std::current_exception(),
                                                         kSectionNotUpdated);
    }
    // `self` is tested first because m_generation may only be read while the view exists.
    if (!self || generation != m_generation)
        co_return;
    // After a failure `data` is still empty, so show() draws the error card and no records.
    m_data = std::move(data);
    m_error = error;
    m_loading = false;
    show();
}

void NativeAccountSectionView::refresh()
{
    // A reload during a removal would raise the generation, and remove() would then neither reload
    // nor show its error.
    if (!m_busy)
        load();
}

QCoro::Task<void> NativeAccountSectionView::edit(std::optional<NativeAccountSectionRecord> record)
{
    if (m_busy || !m_data || !m_data->canEdit)
        co_return;
    const int generation = m_generation;
    QPointer<NativeAccountSectionView> self(this);
    // The editor gets its own copy of the section data, so a refresh that replaces m_data while
    // the dialog is open does not disturb it.
    QCoro::Task<bool> editing
        = editNativeAccountSection(this, m_transport, m_section, *m_data, std::move(record));
    const bool saved = co_await std::move(editing);
    if (!self || !saved || generation != m_generation)
        co_return;
    co_await load();
}

QCoro::Task<void> NativeAccountSectionView::remove(NativeAccountSectionRecord record)
{
    // The section decides which argument holds the row id. Without a key or an id there is nothing
    // to name in the request, so the method ends before asking.
    const QString key = nativeAccountRowIdField(m_section).value_or(QString());
    const QString id = record.arguments.value(key);
    if (m_busy || !m_data || !m_data->canEdit || key.isEmpty() || id.isEmpty())
        co_return;
    QPointer<NativeAccountSectionView> self(this);
    CVConfirmation question {.title = QStringLiteral("Remove this record?"),
                             .message = record.title,
                             .confirmLabel = QStringLiteral("Remove"),
                             .confirmKey = QStringLiteral("native-account-remove-confirm"),
                             .destructive = true};
    QCoro::Task<bool> asking = showCVConfirmDialog(this, std::move(question));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    const int generation = m_generation;
    // Set only after the user confirmed, so the page is not blocked while the question is open.
    // The show() below then redraws the buttons that change or reload data with an empty callback.
    m_busy = true;
    m_error.reset();
    show();
    std::shared_ptr<NativeAccountTransport> transport = m_transport;
    // A removal posts just the user id and the row id, plus the extra permission field below, not
    // the row's other arguments.
    NativeAccountFields fields {
        {QStringLiteral("user_id"), QString::number(transport->account().websiteUserId)},
        {key, id}};
    if (m_section == NativeAccountSection::permissions)
        fields.insert(QStringLiteral("hide_account"), QStringLiteral("1"));
    std::optional<QString> error;
    try {
        const NativeAccountResponse response = co_await transport->postForm(
            nativeAccountMutationPath(m_section, QStringLiteral("delete")), fields);
        checkNativeAccountResponse(response);
    } catch (...) {
        error = NativeAccountScreenRules::failureMessage(std::current_exception(),
                                                         kSectionNotUpdated);
    }
    if (!self)
        co_return;
    if (!error && generation == m_generation) {
        // m_busy is still true during this reload, so no second change can start on the fresh
        // records. The view can also go away while waiting, hence the repeated check of `self`.
        co_await load();
        if (!self)
            co_return;
    } else if (generation == m_generation) {
        // m_data is left alone, so the records stay on the page below the message.
        m_error = error;
    }
    // The reload drew its buttons while m_busy was true; this further show() gives them their
    // actions back.
    m_busy = false;
    show();
}

// Hides the non-virtual QWidget::show(): called through this class it redraws the content and does
// not change whether the view itself is visible.
void NativeAccountSectionView::show()
{
    // Later: the control that asked for the redraw may be on it.
    if (m_content) {
        // deleteLater() acts only once control is back in the event loop. Hiding the old content
        // now keeps it from taking up room beside the new one until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_column->addWidget(m_content);

    auto *header = new QHBoxLayout;
    header->addWidget(nativeAccountLabel(nativeAccountSectionTitle(m_section),
                                         NativeAccountText::heading, m_content, 21),
                      1);
    // The local variable shadows the method of the same name, which is why the lambda has to write
    // this->refresh().
    CVButton *refresh = nativeAccountButton(
        QStringLiteral("Refresh"), QStringLiteral("refresh"),
        QStringLiteral("native-account-section-refresh"), true,
        m_busy || m_loading ? std::function<void()>() : [this] { this->refresh(); }, m_content);
    header->addWidget(refresh);
    column->addLayout(header);

    if (m_loading) {
        column->addWidget(new CVProgressIndicator(32, 3, CV::accent(this), m_content), 0,
                          Qt::AlignHCenter);
        return;
    }
    if (m_error) {
        auto *body = new QWidget;
        auto *errorColumn = new QVBoxLayout(body);
        errorColumn->setContentsMargins(0, 0, 0, 0);
        QLabel *message = nativeAccountLabel(*m_error, NativeAccountText::error, body);
        message->setObjectName(QStringLiteral("native-account-section-error"));
        errorColumn->addWidget(message);
        errorColumn->addWidget(nativeAccountButton(
                                   QStringLiteral("Try again"), QStringLiteral("refresh"),
                                   QStringLiteral("native-account-section-retry"), true,
                                   m_busy ? std::function<void()>() : [this] { load(); }, body),
                               0, Qt::AlignLeft);
        auto *card = new CVCard(body, m_content);
        card->setObjectName(QStringLiteral("native-account-section-error-card"));
        column->addWidget(card);
    }
    // A failed load stops here with just the error card, while a failed removal still has data and
    // goes on to draw the records under it.
    if (!m_data)
        return;
    if (m_data->canEdit || m_data->canDownloadPrestarts)
        column->addWidget(actionRow(m_content));
    for (const QString &message : m_data->messages)
        column->addWidget(nativeAccountLabel(message, NativeAccountText::muted, m_content));
    // Messages from the page count as content, so the "No ... recorded." card appears only when
    // there are neither records nor messages.
    if (m_data->records.isEmpty() && m_data->messages.isEmpty()) {
        auto *empty
            = new CVCard(nativeAccountLabel(QStringLiteral("No ")
                                                + nativeAccountSectionTitle(m_section).toLower()
                                                + QStringLiteral(" recorded."),
                                            NativeAccountText::body, nullptr),
                         m_content);
        empty->setObjectName(QStringLiteral("native-account-section-empty"));
        column->addWidget(empty);
    }
    for (const NativeAccountSectionRecord &record : m_data->records)
        column->addWidget(recordCard(record, m_content));
}

// Needs m_data to be set; show() calls it only after checking that.
QWidget *NativeAccountSectionView::actionRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new CVWrapLayout(12, 8, row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_data->canEdit)
        layout->addWidget(nativeAccountButton(
            nativeAccountAddLabel(m_section).value_or(QString()), QStringLiteral("add"),
            QStringLiteral("native-account-section-add"), false,
            m_busy ? std::function<void()>() : [this] { edit(); }, row));
    // Unlike the add button this one keeps its action while m_busy is set, as it only passes a URL
    // to m_onOpenDocument and leaves the section's data alone.
    if (m_data->canDownloadPrestarts)
        layout->addWidget(nativeAccountButton(
            QStringLiteral("Download pre-start history"), QStringLiteral("download"),
            QStringLiteral("native-account-section-download"), true,
            [this] {
                if (m_onOpenDocument)
                    m_onOpenDocument(historyDownloadUrl());
            },
            row));
    return row;
}

// Reads m_data as well as `record`, so it may only run while data is loaded.
QWidget *NativeAccountSectionView::recordCard(const NativeAccountSectionRecord &record,
                                              QWidget *parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!record.kind.isEmpty())
        column->addWidget(nativeAccountLabel(record.kind, NativeAccountText::muted, body, 12));
    QLabel *title = nativeAccountLabel(record.title, NativeAccountText::heading, body, 18);
    title->setObjectName(QStringLiteral("native-account-record-title"));
    column->addWidget(title);
    if (!record.subtitle.isEmpty())
        column->addWidget(nativeAccountLabel(record.subtitle, NativeAccountText::body, body));
    if (record.expired) {
        QLabel *expired
            = nativeAccountLabel(QStringLiteral("Expired"), NativeAccountText::error, body, 0, 600);
        expired->setObjectName(QStringLiteral("native-account-record-expired"));
        column->addWidget(expired);
    }
    for (const QString &detail : record.details)
        column->addWidget(nativeAccountLabel(detail, NativeAccountText::small, body));
    if (record.document) {
        // Copied because `record` refers into m_data, which a load() resets while this button may
        // still exist. The edit and remove lambdas below capture the whole record by value for the
        // same reason.
        const QUrl document = *record.document;
        column->addWidget(nativeAccountButton(
                              m_section == NativeAccountSection::history
                                  ? QStringLiteral("View pre-start")
                                  : QStringLiteral("View document"),
                              QStringLiteral("description"),
                              QStringLiteral("native-account-record-document"), true,
                              [this, document] {
                                  if (m_onOpenDocument)
                                      m_onOpenDocument(document);
                              },
                              body),
                          0, Qt::AlignLeft);
    }
    const QString key = nativeAccountRowIdField(m_section).value_or(QString());
    // A record without arguments gets no buttons, even in an editable section: the form would have
    // no values to start from and a removal no id.
    if (m_data->canEdit && !record.arguments.isEmpty()) {
        auto *actions = new QWidget(body);
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 4, 0, 0);
        // Only the caption and icon differ: an expired permission says "Extend" but opens the same
        // editor with the same record.
        const bool extend = m_section == NativeAccountSection::permissions && record.expired;
        row->addWidget(nativeAccountButton(
            extend ? QStringLiteral("Extend") : QStringLiteral("Edit"),
            extend ? QStringLiteral("update") : QStringLiteral("edit"),
            QStringLiteral("native-account-record-edit"), true,
            m_busy ? std::function<void()>() : [this, record] { edit(record); }, actions));
        // A row the platform gave no id cannot be removed.
        if (!record.arguments.value(key).isEmpty()) {
            CVButton *remove = nativeAccountButton(
                QStringLiteral("Remove"), QStringLiteral("delete"),
                QStringLiteral("native-account-record-remove"), true,
                m_busy ? std::function<void()>() : [this, record] { this->remove(record); },
                actions);
            remove->setColour(kNativeAccountDanger);
            row->addWidget(remove);
        }
        row->addStretch(1);
        column->addWidget(actions);
    }
    auto *card = new CVCard(body, parent);
    card->setObjectName(QStringLiteral("native-account-record"));
    return card;
}

void NativeAccountSectionView::paintEvent(QPaintEvent *)
{
    // Fills the full rectangle, including the sides that the width-capped column leaves free.
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}
