/*
 * Keeps an asset's history panel on screen only while the account is verified and the owner's
 * visibility allows it. Each reveal goes through _reveal(), which reads the visibility, awaits the
 * account check and then sets the flags; refresh() turns those flags into one of three stack pages
 * and makes or drops the panel. A generation counter voids answers that a later reveal or a close
 * has overtaken. Closing is final: m_closed is never cleared.
 */
#include "app/asset_control/views/asset_control_records_dialog.h"

#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace AssetControlStyle;

AssetControlRecordsDialog::AssetControlRecordsDialog(
    NativeAssetControlHistoryApi *api, AssetControlAsset asset,
    AssetControlEditorVisibilityNotifier *visibility, std::function<void()> onOpenAssetPage,
    std::function<void(const AssetControlException &)> onSessionError, QWidget *parent)
    : AssetControlDialogFrame(QStringLiteral("asset-records"), {1120, 800}, {640, 520}, nullptr,
                              parent)
    , m_api(api)
    , m_asset(std::move(asset))
    , m_visibility(visibility)
    , m_onOpenAssetPage(std::move(onOpenAssetPage))
    , m_onSessionError(std::move(onSessionError))
{
    QVBoxLayout *layout = m_frame;
    auto *title = new QHBoxLayout;
    title->addWidget(label(QStringLiteral("Asset records"), this, 19, true), 1);
    auto *close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("asset-records-close"));
    close->setToolTip(QStringLiteral("Close asset records"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    title->addWidget(close);
    layout->addLayout(title);

    m_header = new QWidget(this);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    QStringList names;
    // Empty parts are left out so that no separator stands alone: reference "A-12" with an empty
    // name gives just "A-12".
    for (const QString &part : {m_asset.reference, m_asset.name}) {
        if (!part.isEmpty())
            names.append(part);
    }
    QLabel *assetLine = mutedLabel(names.join(QStringLiteral(" · ")), m_header);
    assetLine->setObjectName(QStringLiteral("asset-records-asset"));
    header->addWidget(assetLine);
    m_selector = new QComboBox(m_header);
    m_selector->setObjectName(QStringLiteral("asset-records-kind"));
    m_selector->setAccessibleName(QStringLiteral("History view"));
    m_selector->addItem(QStringLiteral("Changes"));
    m_selector->addItem(QStringLiteral("Device log"));
    // The activated signal comes only from a user's choice, so the setCurrentIndex() in setKind()
    // does not call back into here. Index 0 is the change log, as the order of the items above
    // sets it.
    connect(m_selector, &QComboBox::activated, this, [this](int index) {
        setKind(index == 0 ? AssetControlHistoryKind::changes : AssetControlHistoryKind::deviceLog);
    });
    header->addWidget(m_selector, 0, Qt::AlignLeft);
    auto *divider = new QFrame(m_header);
    divider->setFrameShape(QFrame::HLine);
    header->addWidget(divider);
    layout->addWidget(m_header);

    // refresh() picks pages by number, so the order in which they are added matters: 0 is the
    // spinner, 1 the message with its button, 2 the panel holder.
    m_body = new QStackedWidget(this);
    QProgressBar *busy = spinner(m_body);
    m_body->addWidget(busy);
    auto *locked = new QWidget(m_body);
    auto *lockedLayout = new QVBoxLayout(locked);
    lockedLayout->addStretch(1);
    m_messageText = label(QString(), locked);
    m_messageText->setObjectName(QStringLiteral("asset-records-message"));
    m_messageText->setAlignment(Qt::AlignHCenter);
    lockedLayout->addWidget(m_messageText);
    m_retry = new QPushButton(QStringLiteral("Try again"), locked);
    m_retry->setObjectName(QStringLiteral("asset-records-retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { reveal(); });
    lockedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    lockedLayout->addStretch(1);
    m_body->addWidget(locked);
    m_panelHolder = new QWidget(m_body);
    new QVBoxLayout(m_panelHolder);
    m_panelHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_panelHolder);
    layout->addWidget(m_body, 1);

    if (m_visibility)
        m_visibility->addListener(this, [this] { visibilityChanged(); });
    // m_verifying starts as true, so this first pass hides the header and shows the spinner before
    // the account check begins.
    refresh();
    reveal();
}

AssetControlRecordsDialog::~AssetControlRecordsDialog()
{
    ++m_revealGeneration;
}

// Also works while nothing is revealed: the kind is kept, and the next successful reveal builds
// the panel for it.
void AssetControlRecordsDialog::setKind(AssetControlHistoryKind kind)
{
    m_kind = kind;
    m_selector->setCurrentIndex(kind == AssetControlHistoryKind::changes ? 0 : 1);
    refresh();
}

QCoro::Task<void> AssetControlRecordsDialog::reveal()
{
    co_await _reveal(this);
}

QCoro::Task<void> AssetControlRecordsDialog::_reveal(QPointer<AssetControlRecordsDialog> self)
{
    // Each call takes a new number. If call 1 is still waiting when the tab is hidden, call 2
    // raises the counter to 2, and the answer to call 1 is dropped because 1 no longer matches.
    const quint64 generation = ++self->m_revealGeneration;
    // A notifier that was not given, or has since been destroyed, counts as closed, so the records
    // never show without an owner to allow them.
    const AssetControlEditorVisibility visibility
        = self->m_visibility ? self->m_visibility->value() : AssetControlEditorVisibility::closed;
    if (visibility == AssetControlEditorVisibility::closed) {
        self->forceClose();
        co_return;
    }
    if (visibility == AssetControlEditorVisibility::hidden) {
        self->m_revealed = false;
        self->m_verifying = false;
        self->refresh();
        co_return;
    }
    // Taking back the reveal first makes refresh() remove the panel, so records from before are
    // not on screen during the new check.
    self->m_revealed = false;
    self->m_verifying = true;
    self->m_message.reset();
    self->refresh();
    NativeAssetControlHistoryApi *api = self->m_api;
    std::exception_ptr failure;
    try {
        co_await api->verifyAccount();
    } catch (...) {
        // The failure is only stored here and judged after the test below, so that an outdated one
        // can neither close the dialog nor replace its message.
        failure = std::current_exception();
    }
    // The pointer is tested first because the dialog may have been destroyed during the await; the
    // other two tests read its members.
    if (!self || self->m_closed || self->m_revealGeneration != generation)
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlException &error) {
            const std::optional<int> status = error.statusCode();
            // An ended session, a 401 or a 403 closes the dialog and goes to the host. Anything
            // else, such as a 500 or an exception of another type, falls through to the message
            // with "Try again". An error without a status matches neither number.
            if (error.sessionExpired() || status == 401 || status == 403) {
                self->forceClose();
                if (self->m_onSessionError)
                    self->m_onSessionError(error);
                co_return;
            }
        } catch (...) { }
        self->m_verifying = false;
        self->m_message = QStringLiteral("Could not verify your account. Try again.");
        self->refresh();
        co_return;
    }
    self->m_revealed = true;
    self->m_verifying = false;
    self->refresh();
}

void AssetControlRecordsDialog::visibilityChanged()
{
    // A reveal carries out what the owner allows now: it closes, hides or
    // verifies the account again.
    if (!m_closed && m_visibility)
        reveal();
}

void AssetControlRecordsDialog::forceClose()
{
    if (m_closed)
        return;
    // Set before the routes go, so a visibility change arriving from here on is ignored and a
    // second call returns at once. The raised counter voids a check still in flight.
    m_closed = true;
    ++m_revealGeneration;
    m_revealed = false;
    refresh();
    _removeRoutes();
}

// Only an expired session or a 403 ends the dialog; nothing is done here for other errors, and the
// panel stays.
void AssetControlRecordsDialog::panelError(const AssetControlException &error)
{
    if (error.sessionExpired() || error.statusCode() == 403) {
        forceClose();
        if (m_onSessionError)
            m_onSessionError(error);
    }
}

void AssetControlRecordsDialog::refresh()
{
    m_header->setVisible(m_revealed);
    if (!m_revealed) {
        if (m_panel) {
            // This can run inside the panel's own onError call, by way of panelError() and
            // forceClose(). Deleting the panel directly would destroy it under its caller, so it
            // is hidden now and deleted from the event loop.
            m_panel->hide();
            m_panel->deleteLater();
            m_panel = nullptr;
        }
        if (m_verifying) {
            m_body->setCurrentIndex(0);
            return;
        }
        m_messageText->setText(m_message.value_or(
            QStringLiteral("Asset records are hidden while this tab is inactive.")));
        // The button goes with a failed check only; a dialog that is merely hidden shows the
        // default text without it.
        m_retry->setVisible(m_message.has_value());
        m_body->setCurrentIndex(1);
        return;
    }
    // A panel of the same kind is kept, with its filters and loaded records. Another kind gets a
    // new panel; the "kind" property set below records which one a panel was built for.
    if (!m_panel || m_panel->property("kind").toInt() != int(m_kind)) {
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
        }
        NativeAssetControlHistoryPanel::Inputs inputs;
        inputs.api = m_api;
        inputs.assetId = m_asset.id;
        inputs.clientId = m_asset.clientId;
        inputs.kind = m_kind;
        inputs.scrollable = true;
        inputs.onError = [this](const AssetControlException &error) { panelError(error); };
        inputs.onOpenAssetPage = [this] {
            // Copied to the stack because pop() may destroy the dialog, and with it both the
            // member and this lambda's captures. Nothing after the pop may use `this`.
            const std::function<void()> open = m_onOpenAssetPage;
            if (Navigator *navigator = Navigator::of(this))
                navigator->pop();
            if (open)
                open();
        };
        m_panel = new NativeAssetControlHistoryPanel(inputs, m_panelHolder);
        m_panel->setProperty("kind", int(m_kind));
        m_panelHolder->layout()->addWidget(m_panel);
    }
    m_body->setCurrentIndex(2);
}

// The dialog keeps a plain pointer to `api`, so the API object has to outlive it.
QCoro::Task<void> showAssetControlRecords(
    QWidget *context, AssetControlAsset asset, NativeAssetControlHistoryApi &api,
    AssetControlEditorVisibilityNotifier *visibility, std::function<void()> onOpenAssetPage,
    std::function<void(const AssetControlException &)> onSessionError)
{
    auto *dialog = new AssetControlRecordsDialog(
        &api, std::move(asset), visibility, std::move(onOpenAssetPage), std::move(onSessionError));
    DialogOptions options;
    options.routeName = QStringLiteral("asset-records");
    co_await showAssetControlDialog(context, dialog, options);
}
