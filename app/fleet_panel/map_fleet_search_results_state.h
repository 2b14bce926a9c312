#pragma once

#include "app/native_hub/native_search_result.h"
#include "toolkit/foundation/latch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class LiveMapAbortTrigger;
class LiveMapApi;

// The fleet panel's account search over the notifications hub: each change
// of the trimmed query waits 120 ms for the next keystroke, then asks the
// platform; a newer query, deactivation or dispose aborts the request in
// flight and drops its reply. The own website user id, when the screen
// does not know it, is looked up once per client and reused; a failed
// lookup is tried again with the next query.
class MapFleetSearchResultsState : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce {120};

    struct Inputs
    {
        QPointer<LiveMapApi> api;
        // The signed-in website user id; none: looked up.
        std::optional<QString> accountId;
        // The search box's text, untrimmed.
        QString query;
        // The live map screen is active: nothing is searched otherwise.
        bool active = false;
    };

    explicit MapFleetSearchResultsState(QObject *parent = nullptr);
    ~MapFleetSearchResultsState() override;

    // The first call, and a change of the client, account, active flag or
    // trimmed query, starts a new search.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    // "Retry search": a new lookup when the id is looked up, then a new search.
    void retry();
    void dispose();

    bool loading() const { return m_loading; }
    bool unsupported() const { return m_unsupported; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QList<NativeSearchResult> &results() const { return m_results; }

Q_SIGNALS:
    void changed();

private:
    bool _current(quint64 generation) const;
    void _abortInFlight();
    void _schedule();
    QCoro::Task<> _search(QString query, quint64 generation);
    std::shared_ptr<Latch<QString>> accountLookup();
    QCoro::Task<> runLookup(QPointer<LiveMapApi> api, std::shared_ptr<Latch<QString>> lookup);

    Inputs m_inputs;
    bool m_started = false;
    bool m_disposed = false;
    QTimer m_debounce;
    QString m_pendingQuery;
    std::shared_ptr<LiveMapAbortTrigger> m_abortTrigger;
    std::shared_ptr<Latch<QString>> m_accountLookup;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_unsupported = false;
    std::optional<QString> m_errorText;
    QList<NativeSearchResult> m_results;
};
