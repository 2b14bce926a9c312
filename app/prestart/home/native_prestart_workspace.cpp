/*
 * Shows one platform pre-start in a tab and keeps late answers from an earlier attempt off the
 * page. load raises the generation, drops the old client and record, and starts loadWith, which
 * verifies session and account, fetches the record and ends in show or failed. The answers page
 * gets its photos through mediaWith, which can turn one photo's failure into a failure of the
 * whole page. A coroutine that wakes up with an old generation leaves the page alone.
 */
#include "app/prestart/home/native_prestart_workspace.h"

#include "app/desktop/macos_app_bar.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart/home/native_prestart_answers_api.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/workspace/native_tab_scopes.h"

#include <QLabel>
#include <QVBoxLayout>

NativePrestartWorkspace::NativePrestartWorkspace(NativePrestartWorkspaceInputs inputs,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("native-prestart-workspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    load();
}

// The generation goes up first: m_api is destroyed before the QPointers to this widget are
// cleared, so a coroutine woken by the close must already find itself out of date.
NativePrestartWorkspace::~NativePrestartWorkspace()
{
    ++m_generation;
    if (m_api)
        m_api->close();
}

// Rethrows to learn the type. Known statuses win over the exception's own message, and an error
// that is not a LiveMapException gets the general sentence.
QString NativePrestartWorkspace::failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        const std::optional<int> status = failure.statusCode();
        if (status == 403)
            return QStringLiteral("You no longer have access to this pre-start.");
        if (status == 404 || status == 405 || status == 501)
            return QStringLiteral(
                "This pre-start is unavailable. The server may need the native pre-start update.");
        return failure.message();
    } catch (...) { }
    return QStringLiteral("Could not open this pre-start. Check your connection and try again.");
}

void NativePrestartWorkspace::load()
{
    // Raised before the close, so errors from the old client no longer reach failed.
    const int generation = ++m_generation;
    if (m_api)
        m_api->close();
    m_api.reset();
    m_record.reset();
    m_answersApi.reset();
    m_message.reset();
    m_loading = true;
    show();
    loadWith(this, generation);
}

QCoro::Task<> NativePrestartWorkspace::loadWith(QPointer<NativePrestartWorkspace> self,
                                                int generation)
{
    // False after a later load or the widget's destruction; the answers client gets it too and
    // ends its requests by it.
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    try {
        self->m_api = self->m_inputs.createApi();
        LiveMapApi *api = self->m_api.get();
        co_await api->verifySession();
        if (!current())
            co_return;
        std::optional<AccountScope> scope;
        if (self->m_inputs.verifyAccount) {
            // The copy in the coroutine's frame keeps the callable alive if the widget goes during
            // the wait.
            const auto verify = self->m_inputs.verifyAccount;
            scope = co_await verify();
        } else {
            const qint64 id = co_await fetchOwnProfileId(*api);
            scope = AccountScope::make(api->origin(), id, api->origin());
            if (!scope)
                throw std::runtime_error("Invalid map preferences account.");
        }
        if (!current())
            co_return;
        // Tries the verified account against this client's own origin before the record is
        // requested.
        if (!AccountScope::make(api->origin(), scope->websiteUserId(), scope->origin()))
            throw LiveMapException(QStringLiteral("This pre-start belongs to another account."));
        auto answers = std::make_shared<NativePrestartAnswersApi>(
            *api, QString::number(scope->websiteUserId()), current);
        const NativePrestartTabRequest request = self->m_inputs.request;
        const QJsonObject record
            = co_await answers->fetch(request.assetId(), request.clientId(), request.prestartId());
        if (!current())
            co_return;
        // Set together after the last wait, because show needs both the record and its client to
        // draw the answers.
        self->m_websiteUserId = scope->websiteUserId();
        self->m_answersApi = answers;
        self->m_record = record;
        self->m_loading = false;
        self->show();
    } catch (...) {
        if (current())
            self->failed(std::current_exception());
    }
}

// An expired session, a 403 or an account change replaces the page; a 404 starts a recheck; other
// errors cost only the one image. The error is thrown on in each case, so the image's loader
// learns of it too.
QCoro::Task<QByteArray>
NativePrestartWorkspace::mediaWith(QPointer<NativePrestartWorkspace> self, int generation,
                                   std::shared_ptr<NativePrestartAnswersApi> answers, QString path)
{
    try {
        co_return co_await answers->media(path);
    } catch (const LiveMapException &failure) {
        if (self && self->m_generation == generation) {
            const std::exception_ptr error = std::current_exception();
            if (failure.sessionExpired() || failure.statusCode() == 403
                || dynamic_cast<const NativePrestartAccountChangedException *>(&failure))
                self->failed(error);
            else if (failure.statusCode() == 404)
                recheck(self, generation);
        }
        throw;
    }
}

// Finds out whether a 404 on one photo means that the whole record is gone: if the fetch succeeds,
// the page stays as it is. mediaWith does not wait for it, since co_await is not allowed in its
// handler.
QCoro::Task<> NativePrestartWorkspace::recheck(QPointer<NativePrestartWorkspace> self,
                                               int generation)
{
    // Several photos failing together cause one fetch.
    if (self->m_rechecking || !self->m_api || !self->m_websiteUserId)
        co_return;
    self->m_rechecking = true;
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    // A separate client with its own State, because fetch empties the allowed paths and would cut
    // off the page's other photos.
    NativePrestartAnswersApi fresh(*self->m_api, QString::number(*self->m_websiteUserId), current);
    const NativePrestartTabRequest request = self->m_inputs.request;
    try {
        co_await fresh.fetch(request.assetId(), request.clientId(), request.prestartId());
    } catch (...) {
        if (current())
            self->failed(std::current_exception());
    }
    // Cleared for an old generation too, or later rechecks would be blocked.
    if (self)
        self->m_rechecking = false;
}

void NativePrestartWorkspace::failed(const std::exception_ptr &error)
{
    m_record.reset();
    m_answersApi.reset();
    m_loading = false;
    m_message = failureText(error);
    show();
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        // Reported once in the widget's life; load does not clear the flag, so a retry that fails
        // the same way stays quiet.
        if (failure.sessionExpired() && !m_expiryReported) {
            m_expiryReported = true;
            if (m_inputs.onSessionExpired)
                m_inputs.onSessionExpired();
        }
    } catch (...) { }
}

// Hides QWidget::show within this class: it replaces the page with the answers, the spinner or the
// message, in that order of choice.
void NativePrestartWorkspace::show()
{
    delete m_page;
    m_answers = nullptr;
    if (m_record && m_answersApi) {
        QPointer<NativePrestartWorkspace> self(this);
        const int generation = m_generation;
        const std::shared_ptr<NativePrestartAnswersApi> answers = m_answersApi;
        // Captures the generation and client of this page, so a failed photo of an old page is not
        // held against the new one.
        PrestartMediaLoader media = [self, generation, answers](QString path) {
            return mediaWith(self, generation, answers, std::move(path));
        };
        m_answers = new PrestartAnswersScreen(
            *m_record, std::move(media), m_inputs.onClose,
            [self] {
                if (self)
                    self->load();
            },
            this);
        m_page = m_answers;
        layout()->addWidget(m_page);
        return;
    }
    m_page = new QWidget(this);
    auto *bar = new MacosAppBar(QStringLiteral("Pre-start"));
    stylePrestartAppBar(bar);
    if (m_inputs.onClose)
        bar->setLeading(
            new NativeWorkspaceBackButton(m_inputs.onClose, QStringLiteral("Close pre-start")));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->addStretch(1);
    if (m_loading) {
        column->addWidget(new CVProgressIndicator(28, 3, CV::accent(this)), 0, Qt::AlignHCenter);
    } else {
        QLabel *text = prestartLabel(
            &CV::body, m_message.value_or(QStringLiteral("Could not open this pre-start.")));
        text->setObjectName(QStringLiteral("native-prestart-message"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        auto *retry = new CVButton(QStringLiteral("Retry"), [this] { load(); });
        retry->setObjectName(QStringLiteral("native-prestart-retry"));
        retry->setIconName(QStringLiteral("refresh"));
        retry->setQuiet(true);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PrestartScaffold(body, bar, std::nullopt));
    this->layout()->addWidget(m_page);
}
