#pragma once

#include "app/asset_inspector/insights/native_asset_insights.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LiveMapApi;

enum class AssetInsightsSection { fuel, utilisation };

// What the insights tab shows and when it loads, without any widget: the
// range of calendar days, the section, the last result and the message.
//
// It loads only while active (its tab shown and the app in the foreground).
// Every load, invalidation and the state's end raise a generation counter;
// a load whose generation is no longer current, or that runs while the tab
// is inactive, neither writes anything nor reports its error. In
// session-pinned mode (asset control) a result is shown only while it is
// known to belong to the current session: hiding the tab keeps it hidden
// until the session has been read again, and leaving the foreground drops it.
class AssetInsightsPanelState : public QObject
{
    Q_OBJECT

public:
    using ErrorHandler = std::function<void(const LiveMapException &)>;

    struct Inputs
    {
        QPointer<LiveMapApi> api;
        LiveMapAsset asset;
        std::optional<QString> websiteUserId;
        ErrorHandler onError;
        bool pinSession = false;
    };

    // Starts inactive, on the last 7 days ending today; `today` answers
    // the local calendar day.
    AssetInsightsPanelState(Inputs inputs, std::function<QDate()> today, QObject *parent = nullptr);
    ~AssetInsightsPanelState() override;

    // Another api, account, asset, client or mode drops everything of the
    // old inputs and, while active, loads for the new ones.
    void setInputs(Inputs inputs);

    // The tab's surroundings: whether it is shown and the app in front.
    void setSurroundings(bool visible, bool foreground);
    bool active() const { return m_dependenciesReady && m_visible && m_foreground; }

    void load(bool quiet = false);
    // The last `days` calendar days ending today, then a load.
    void preset(int days);
    // A range from the date dialog opened at `openedGeneration`; ignored
    // when the tab moved on meanwhile.
    void chooseRange(QDate from, QDate to, quint64 openedGeneration);
    void setSection(AssetInsightsSection section);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    AssetInsightsSection section() const { return m_section; }
    // The result as it may be shown now.
    const NativeAssetInsights *shown() const;
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    quint64 generation() const { return m_generation; }
    // Changes whenever a new result is stored.
    quint64 resultRevision() const { return m_resultRevision; }
    // Whole calendar days of the range.
    int rangeDays() const { return int(m_from.daysTo(m_to)) + 1; }

Q_SIGNALS:
    void changed();

private:
    void _invalidate();
    void _resume();
    bool _stale(quint64 generation) const;
    QCoro::Task<void> _runLoad(bool quiet);
    QCoro::Task<void> _runResume();
    QCoro::Task<QString> _readSession();
    void _failed(quint64 generation, const std::exception_ptr &failure);
    void _report(const LiveMapException &error);

    Inputs m_inputs;
    std::function<QDate()> m_today;
    QDate m_to;
    QDate m_from;
    AssetInsightsSection m_section = AssetInsightsSection::fuel;
    std::optional<NativeAssetInsights> m_insights;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_visible = false;
    bool m_dependenciesReady = false;
    bool m_foreground = true;
    quint64 m_generation = 0;
    quint64 m_resultRevision = 0;
    std::optional<QString> m_pinnedSession;
    bool m_verified = true;
};
