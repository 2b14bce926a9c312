/*
 * Lets the user search for a permission scope and hands the chosen one back to the caller.
 * pickNativeAccountScope opens the picker in a dialog and waits; the picker runs a search at once
 * and again after each pause in typing, and show() puts the outcome on one of three stacked pages:
 * spinner, message or list. m_generation ties a running search to the text it was started for, so
 * that only the latest one changes the state. choose() closes the dialog with the scope as its
 * result.
 */
#include "app/native_account/screens/native_account_scope_picker.h"

#include "app/native_account/native_account_change_response.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/screens/native_account_labels.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

// Lets the choice travel in a QVariant, from maybePop in choose() to the awaiting
// pickNativeAccountScope.
Q_DECLARE_METATYPE(NativeAccountScopeChoice)

namespace {

const QString kGeneric
    = QStringLiteral("This account section could not be updated. Please try again.");

} // namespace

NativeAccountScopePicker::NativeAccountScopePicker(
    std::shared_ptr<NativeAccountTransport> transport, QWidget *parent)
    : QWidget(parent)
    , m_transport(std::move(transport))
{
    setObjectName(QStringLiteral("native-account-scope-picker"));
    setFixedSize(560 - 48, 520 - 48);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(nativeAccountLabel(QStringLiteral("Choose permission scope"),
                                         NativeAccountText::heading, this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("native-account-scope-search"));
    m_search->setPlaceholderText(QStringLiteral("Search client, customer, site or asset"));
    m_search->setAccessibleName(QStringLiteral("Search client, customer, site or asset"));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    // Spinner, message and list share this area; show() decides which of them is in front.
    auto *results = new QWidget(this);
    m_stack = new QStackedLayout(results);
    m_spinner = new QWidget(results);
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addWidget(new CVProgressIndicator(28, 3, CV::accent(this), m_spinner), 0,
                             Qt::AlignCenter);
    m_stack->addWidget(m_spinner);
    m_message = nativeAccountLabel({}, NativeAccountText::body, results);
    m_message->setObjectName(QStringLiteral("native-account-scope-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_message);
    m_list = new QListWidget(results);
    m_list->setObjectName(QStringLiteral("native-account-scope-results"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWordWrap(true);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListWidget{background:transparent}"
                                         "QListWidget::item{padding:8px 4px}"));
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    m_stack->addWidget(m_list);
    column->addWidget(results, 1);

    column->addWidget(nativeAccountLabel(QStringLiteral("Search again to find more matches."),
                                         NativeAccountText::muted, this));
    auto *cancel = new CVButton(
        QStringLiteral("Cancel"),
        [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->maybePop();
        },
        this);
    cancel->setObjectName(QStringLiteral("native-account-scope-cancel"));
    cancel->setQuiet(true);
    column->addWidget(cancel, 0, Qt::AlignRight);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounce);
    connect(&m_debounce, &QTimer::timeout, this, [this] { search(); });
    // Each change restarts the timer: keys at 0 and 100 ms lead to a single search at 350 ms.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // A search already running must not apply once the user types on.
        ++m_generation;
        m_debounce.start();
    });
    search();
}

// A search that resumes during destruction finds another generation and leaves the members alone.
NativeAccountScopePicker::~NativeAccountScopePicker()
{
    ++m_generation;
    m_debounce.stop();
}

// Starts running at the call, up to the request, without being awaited. Members are used freely
// before the wait; what the request needs and yields is kept in locals, because the picker may be
// gone when the answer arrives.
QCoro::Task<void> NativeAccountScopePicker::search()
{
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    show();
    QPointer<NativeAccountScopePicker> self(this);
    // Keeps the transport alive for the request even if the picker is destroyed meanwhile.
    std::shared_ptr<NativeAccountTransport> transport = m_transport;
    const NativeAccountFields query {{QStringLiteral("q"), m_search->text().trimmed()},
                                     {QStringLiteral("picker"), QStringLiteral("grants")}};
    QList<NativeAccountScopeChoice> results;
    std::optional<QString> error;
    try {
        const NativeAccountResponse response
            = co_await transport->getHtml(QStringLiteral("/users-2/scope-search/"), query);
        checkNativeAccountResponse(response);
        results = parseNativeAccountScopeChoices(response.body);
    } catch (const NativeAccountException &exception) {
        // The exception's own message is shown as it is; any other kind of failure gets the
        // general text.
        error = exception.message();
    } catch (...) {
        error = kGeneric;
    }
    // The pointer is tested first, since m_generation can only be read on a living picker. If
    // search 3 is overtaken by search 4, it ends here and m_loading stays set for 4.
    if (!self || generation != m_generation)
        co_return;
    // After a failure the local list is still empty, so the former results go too.
    m_results = results;
    m_error = error;
    m_loading = false;
    show();
}

// Fills the pages from the current state; within this class the name hides QWidget::show(), and
// the call does not make the picker visible. The list is emptied first, so during a search there
// is no row left that belongs to older results.
void NativeAccountScopePicker::show()
{
    m_list->clear();
    if (m_loading) {
        m_stack->setCurrentWidget(m_spinner);
        return;
    }
    if (m_error || m_results.isEmpty()) {
        m_message->setText(
            m_error.value_or(QStringLiteral("No matches within the scopes you administer.")));
        m_stack->setCurrentWidget(m_message);
        return;
    }
    for (const NativeAccountScopeChoice &result : std::as_const(m_results)) {
        // Passing m_list appends the item. Rows are added in the order of m_results, and choose()
        // relies on that when it uses the row as an index.
        auto *item = new QListWidgetItem(
            result.detail.isEmpty() ? result.scopeLabel : result.scopeLabel + u'\n' + result.detail,
            m_list);
        item->setToolTip(result.detail);
    }
    m_stack->setCurrentWidget(m_list);
}

// A row outside the results, such as the -1 that QListWidget::row gives for an unknown item, is
// ignored.
void NativeAccountScopePicker::choose(int row)
{
    if (row < 0 || row >= m_results.size())
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->maybePop(QVariant::fromValue(m_results.at(row)));
}

QCoro::Task<std::optional<NativeAccountScopeChoice>>
pickNativeAccountScope(QWidget *context, std::shared_ptr<NativeAccountTransport> transport)
{
    CVBuilder content = [transport = std::move(transport)](QWidget *parent) {
        return new NativeAccountScopePicker(transport, parent);
    };
    QCoro::Task<QVariant> shown = showCVDialog(context, std::move(content));
    const QVariant chosen = co_await std::move(shown);
    // Cancel closes the dialog without a value, and a variant that holds no scope becomes an empty
    // result.
    if (!chosen.canConvert<NativeAccountScopeChoice>())
        co_return std::nullopt;
    co_return chosen.value<NativeAccountScopeChoice>();
}
