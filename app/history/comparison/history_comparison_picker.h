#pragma once

#include "app/history/comparison/history_comparison_selection.h"

#include <QDateTime>
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The comparison picker without its widgets: the other assets (one per id,
// the current one left out), their search, and the interval in local time,
// whose end never passes the latest end.
class HistoryComparisonPickerModel
{
public:
    static const QString kInvalidInterval;

    HistoryComparisonPickerModel(const QList<LiveMapAsset> &candidates, LiveMapAsset current,
                                 QDateTime latestEnd, const AssetHistoryWindow &window);

    const LiveMapAsset &current() const { return m_current; }
    const QList<LiveMapAsset> &others() const { return m_others; }
    QList<LiveMapAsset> matching(const QString &search) const;
    const LiveMapAsset &chosen() const { return m_chosen; }
    void choose(const LiveMapAsset &asset) { m_chosen = asset; }

    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }
    // A new date keeps the time of day; a new time drops the seconds.
    void setDate(bool end, QDate date);
    void setTime(bool end, QTime time);
    // Valid: the selection. Otherwise none and kInvalidInterval as error().
    std::optional<HistoryComparisonSelection> submit();
    const std::optional<QString> &error() const { return m_error; }

private:
    LiveMapAsset m_current;
    LiveMapAsset m_chosen;
    QList<LiveMapAsset> m_others;
    QDateTime m_latestEnd;
    QDateTime m_start;
    QDateTime m_end;
    std::optional<QString> m_error;
};

// The title an asset goes by: its reference, else its name, else its id.
QString historyComparisonAssetName(const LiveMapAsset &asset);

// "Compare history": the current asset, the other assets with a search, the
// interval's date and time buttons and "Compare".
class HistoryComparisonPickerDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryComparisonPickerDialog(HistoryComparisonPickerModel model,
                                  std::optional<QString> availability, QWidget *parent = nullptr);

    const std::optional<HistoryComparisonSelection> &selection() const { return m_selection; }

private:
    void refreshAssets();
    void refreshInterval();
    void pickDate(bool end);
    void pickTime(bool end);

    HistoryComparisonPickerModel m_model;
    std::optional<HistoryComparisonSelection> m_selection;
    QString m_search;
    QVBoxLayout *m_assetList = nullptr;
    QWidget *m_assetListHost = nullptr;
    QLabel *m_error = nullptr;
    QList<QPushButton *> m_intervalButtons;
    QPushButton *m_currentTile = nullptr;
};

// Opens the picker over `over` and waits for it: the selection, or none
// when cancelled. `availability`, when given, explains the asset list.
QCoro::Task<std::optional<HistoryComparisonSelection>>
showHistoryComparisonPicker(QWidget *over, QList<LiveMapAsset> candidates, LiveMapAsset current,
                            QDateTime latestEnd, AssetHistoryWindow window,
                            std::optional<QString> availability);
