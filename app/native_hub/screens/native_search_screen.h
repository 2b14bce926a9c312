#pragma once

#include "app/native_hub/native_hub_api.h"
#include "app/native_hub/screens/native_hub_selection.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class LiveMapAbortTrigger;

// An entry of this computer the search also finds: an open tab, a saved
// map view.
struct NativeHubLocalResult
{
    QString title;
    QString subtitle;
    QString icon;
    std::function<void()> open;
};
class CVIconButton;
class QLineEdit;
class QScrollArea;

// The account-wide search ("Search · My account"): clients, customers,
// sites and assets the user may see, 160 ms after the last keystroke; an
// older query's request is aborted and its answer dropped. Choosing what a
// hit offers hands it to `onSelect`.
class NativeSearchScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce {160};

    struct Inputs
    {
        NativeHubApi api;
        // The open tabs, then the saved map views.
        QList<NativeHubLocalResult> localResults;
        std::function<void(const NativeHubSelection &)> onSelect;
        // A local entry was chosen; the caller opens it once the page closed.
        std::function<void(const NativeHubLocalResult &)> onSelectLocal;
    };
    static constexpr qsizetype kMaxLocalResults = 15;

    explicit NativeSearchScreen(Inputs inputs, QWidget *parent = nullptr);
    ~NativeSearchScreen() override;

    QLineEdit *field() const { return m_field; }
    bool searching() const { return m_searching; }
    const QList<NativeSearchResult> &results() const { return m_results; }
    bool scanning() const { return m_scanning; }
    // The local entries the field's text matches, at most 15.
    QList<NativeHubLocalResult> visibleLocalResults() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void submit();
    QCoro::Task<> search(QString query, int generation);
    void abortInFlight();
    QCoro::Task<> scan();
    void rebuild();
    QWidget *card(const NativeSearchResult &result);
    QString query() const;

    Inputs m_inputs;
    QLineEdit *m_field = nullptr;
    QWidget *m_clear = nullptr;
    QWidget *m_progress = nullptr;
    CVIconButton *m_scan = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTimer m_debounce;
    std::shared_ptr<LiveMapAbortTrigger> m_abort;
    int m_generation = 0;
    bool m_searching = false;
    bool m_scanning = false;
    bool m_focusGiven = false;
    std::optional<QString> m_error;
    QList<NativeSearchResult> m_results;
};
