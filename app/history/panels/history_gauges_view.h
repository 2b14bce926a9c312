#pragma once

#include "app/history/panels/history_gauge_timeline.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CompactGaugesPanel;
class HistoryLazyList;
class QLabel;
class QLineEdit;
class QStackedLayout;

// The gauges as they stood at the panel time, drawn by the live gauges'
// compact panel.
class HistoryGaugesView : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryGaugesView(QWidget *parent = nullptr);

    // A new history or a new analogue input set starts a new timeline, made
    // off the UI thread; the readings at the latest time show once it is.
    void show(const AssetHistory &history, const QJsonObject &asset,
              std::optional<HistoryInstant> time);
    // A new timeline is being made.
    bool preparing() const { return m_preparing.has_value(); }

private:
    QCoro::Task<> prepare(AssetHistory history, QJsonObject asset);
    void display(HistoryInstant time);

    std::shared_ptr<HistoryGaugeTimeline> m_timeline;
    // What the timeline being made is for, and the make that may apply.
    std::optional<std::pair<AssetHistory, QJsonValue>> m_preparing;
    int m_generation = 0;
    std::optional<HistoryInstant> m_time;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_readingsAt = nullptr;
    QLabel *m_none = nullptr;
    CompactGaugesPanel *m_gauges = nullptr;
};

// The CAN records of the history in time order with a search over their
// raw text; a record opens to its decoded fields and a jump to the nearest
// location record. Its rows are made as they scroll into view, and a
// record's fields when it is opened.
class HistoryCanLogsView : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryCanLogsView(std::function<void(const AssetHistoryRecord *)> selectRecord,
                                QWidget *parent = nullptr);

    void show(const AssetHistory &history);
    // The CAN records listed, by their place in the history's.
    const std::vector<std::size_t> &matches() const { return m_matches; }

private:
    void filter();
    QWidget *card(std::size_t record);
    QWidget *fields(const AssetHistoryCanRecord &record);

    std::function<void(const AssetHistoryRecord *)> m_selectRecord;
    std::optional<AssetHistory> m_history;
    // Lower-case raw text per CAN record, built once per history.
    std::vector<QString> m_searchable;
    std::vector<std::size_t> m_matches;
    // The opened records, by their place in the history's.
    std::set<std::size_t> m_opened;
    QLineEdit *m_search = nullptr;
    HistoryLazyList *m_list = nullptr;
    QLabel *m_empty = nullptr;
};

// One decoded field of a CAN record as its row reads: the trimmed "value"
// (or "No reading"), a blank, the trimmed "measure", and " · Fault" for a
// fault, which shows amber.
struct HistoryCanFieldText
{
    QString value;
    bool fault = false;

    static HistoryCanFieldText of(const QJsonObject &field);
};

// The map notation of a CAN record's raw text: {key: value, ...}, lists in
// brackets, texts without quotes.
QString historyCanRecordText(const QJsonValue &value);
