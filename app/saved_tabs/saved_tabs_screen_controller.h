#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/saved_tabs/records/saved_tabs_document.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SavedTabsStore;

// What the saved-tabs screen is given by whoever opens it.
struct SavedTabsScreenInputs
{
    SavedTabsAccount account;
    SavedTabsStore *store = nullptr;
    // Open one page, or all pages of a set, in the web workspace; a failure
    // carries the sentence to show.
    std::function<QCoro::Task<void>(SavedTabEntry entry)> openTab;
    std::function<QCoro::Task<void>(SavedTabSet set)> openSet;
};

// The state of the saved-tabs screen, without widgets: the document shown,
// loading, busy (one save or opening at a time) and the load error. Every
// load moves the generation; results of older loads, and edits begun
// before them, are dropped.
class SavedTabsScreenController : public QObject
{
    Q_OBJECT

public:
    explicit SavedTabsScreenController(SavedTabsScreenInputs inputs, QObject *parent = nullptr);

    const SavedTabsScreenInputs &inputs() const { return m_inputs; }
    // Another account or store loads again.
    void setInputs(SavedTabsScreenInputs inputs);

    const SavedTabsDocument &document() const { return m_document; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    int generation() const { return m_generation; }

    QCoro::Task<void> load();
    // Shows `document` once the store holds it; a failure leaves the old one.
    QCoro::Task<void> save(SavedTabsDocument document);
    QCoro::Task<void> openTab(SavedTabEntry entry);
    QCoro::Task<void> openSet(SavedTabSet set);

Q_SIGNALS:
    void changed();
    // A short notice for a snack bar.
    void message(const QString &text);
    // A page or a set has opened in the workspace.
    void opened();

private:
    QCoro::Task<void> open(std::function<QCoro::Task<void>()> action);
    bool isCurrent(int generation) const { return m_generation == generation; }

    SavedTabsScreenInputs m_inputs;
    SavedTabsDocument m_document;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    int m_generation = 0;
};
