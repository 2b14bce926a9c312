#include "app/saved_tabs/saved_tabs_screen_controller.h"

#include "app/saved_tabs/saved_tabs_store.h"
#include "toolkit/foundation/app_exception.h"

SavedTabsScreenController::SavedTabsScreenController(SavedTabsScreenInputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{ }

void SavedTabsScreenController::setInputs(SavedTabsScreenInputs inputs)
{
    const bool other = inputs.store != m_inputs.store
        || inputs.account.websiteUserId != m_inputs.account.websiteUserId
        || inputs.account.origin != m_inputs.account.origin;
    m_inputs = std::move(inputs);
    if (other) [[maybe_unused]]
        QCoro::Task<void> reloading = load();
}

QCoro::Task<void> SavedTabsScreenController::load()
{
    QPointer<SavedTabsScreenController> self = this;
    const int generation = ++m_generation;
    m_document = SavedTabsDocument();
    m_loading = true;
    m_busy = false;
    m_error.reset();
    Q_EMIT changed();
    SavedTabsStore *store = m_inputs.store;
    const SavedTabsAccount account = m_inputs.account;
    std::optional<SavedTabsDocument> loaded;
    try {
        if (!store)
            throw AppException(QStringLiteral("No saved tabs store."));
        loaded = co_await store->load(account);
    } catch (const std::exception &) {
        // The store's own sentence is not for this page.
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_loading = false;
    if (loaded)
        self->m_document = *loaded;
    else
        self->m_error = QStringLiteral("Saved tabs could not be loaded.");
    Q_EMIT self->changed();
}

QCoro::Task<void> SavedTabsScreenController::save(SavedTabsDocument document)
{
    if (m_busy || !m_inputs.store)
        co_return;
    QPointer<SavedTabsScreenController> self = this;
    const int generation = m_generation;
    m_busy = true;
    Q_EMIT changed();
    bool saved = false;
    try {
        co_await m_inputs.store->save(m_inputs.account, document);
        saved = true;
    } catch (const std::exception &) { }
    if (!self || !self->isCurrent(generation))
        co_return;
    if (saved)
        self->m_document = document;
    else
        Q_EMIT self->message(QStringLiteral("Changes could not be saved. Please try again."));
    self->m_busy = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> SavedTabsScreenController::openTab(SavedTabEntry entry)
{
    const auto action = m_inputs.openTab;
    if (!action)
        co_return;
    // Named first: g++ 12 mishandles a capturing lambda inside co_await.
    const std::function<QCoro::Task<void>()> run = [action, entry] { return action(entry); };
    QCoro::Task<void> opening = open(run);
    co_await std::move(opening);
}

QCoro::Task<void> SavedTabsScreenController::openSet(SavedTabSet set)
{
    const auto action = m_inputs.openSet;
    if (!action)
        co_return;
    const std::function<QCoro::Task<void>()> run = [action, set] { return action(set); };
    QCoro::Task<void> opening = open(run);
    co_await std::move(opening);
}

QCoro::Task<void> SavedTabsScreenController::open(std::function<QCoro::Task<void>()> action)
{
    if (m_busy)
        co_return;
    QPointer<SavedTabsScreenController> self = this;
    const int generation = m_generation;
    m_busy = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const AppException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = QString();
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    if (failure)
        Q_EMIT self->message(QStringLiteral("The saved tabs could not be opened. ") + *failure);
    self->m_busy = false;
    Q_EMIT self->changed();
    if (!failure)
        Q_EMIT self->opened();
}
