#include "app/saved_tabs/saved_tabs_save_flow.h"

#include "app/saved_tabs/saved_tabs_dialogs.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "toolkit/foundation/app_exception.h"

#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

namespace {

// The name in quotes: a set keeps the dialog's suggestion "Saved tabs", and
// "Saved Saved tabs." reads as a slip.
QString savedMessage(const QString &name, const SavedTabsSnapshot &snapshot)
{
    QString saved = QStringLiteral("Saved \u201C") + name + QStringLiteral("\u201D.");
    if (snapshot.skipped > 0)
        saved += u' ' + QString::number(snapshot.skipped)
            + QStringLiteral(" generated or unavailable tabs were skipped.");
    if (snapshot.nativeLeftOut > 0)
        saved += u' ' + QString::number(snapshot.nativeLeftOut)
            + QLatin1String(snapshot.nativeLeftOut == 1 ? " native screen was"
                                                        : " native screens were")
            + QStringLiteral(" left out: tab sets hold platform pages only.");
    return saved;
}

} // namespace

QCoro::Task<std::optional<QString>> saveCapturedTabs(QWidget *context, SavedTabsSnapshot snapshot,
                                                     SavedTabsSaveFlow flow)
{
    if (snapshot.entries.isEmpty())
        co_return QStringLiteral(
            "This page has no reusable address. Save the page that opens it instead.");
    if (!flow.verifyAccount || !flow.store)
        co_return std::nullopt;
    const auto current = [&flow] { return !flow.stillCurrent || flow.stillCurrent(); };
    QPointer<QWidget> window = context;
    try {
        const SavedTabsAccount account = co_await flow.verifyAccount();
        if (!window || !current())
            co_return std::nullopt;
        QCoro::Task<std::optional<SavedTabSet>> dialog = showSaveTabsDialog(
            window, snapshot.selectedEntryId, snapshot.entries.size() == 1, snapshot.entries,
            flow.origin,
            SavedTabsDialogRules::leftOutNote(snapshot.nativeLeftOut, snapshot.skipped));
        std::optional<SavedTabSet> set;
        if (flow.dialogShown) {
            flow.dialogShown(true);
            // Also when the dialog could not be shown at all.
            const auto closed = qScopeGuard([&flow] { flow.dialogShown(false); });
            set = co_await std::move(dialog);
        } else {
            set = co_await std::move(dialog);
        }
        if (!set || !current())
            co_return std::nullopt;
        const SavedTabsAccount again = co_await flow.verifyAccount();
        if (again.accountNamespace() != account.accountNamespace())
            co_return QStringLiteral("Your account changed. Save the tabs again.");
        SavedTabsDocument document = co_await flow.store->load(again);
        if (!current())
            co_return std::nullopt;
        document.sets.append(*set);
        co_await flow.store->save(again, document);
        co_return savedMessage(set->name, snapshot);
    } catch (const AppException &error) {
        co_return error.message();
    }
}
