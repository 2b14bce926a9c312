#pragma once

#include "app/history/trips_stops/history_trips_stops_report.h"

#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class HistoryLazyList;

struct HistoryTripsStopsPanelInputs
{
    std::shared_ptr<const HistoryTripsStopsReport> report;
    bool stopsOnly = false;
    bool kilometres = true;
    QHash<QString, QString> resolvedLocations;
    bool locationsActive = false;
    int locationsGeneration = 0;
    std::function<void(bool)> onStopsOnlyChanged;
    std::function<void(bool)> onKilometresChanged;
    std::function<void(const HistoryTripsStopsRow &)> onSelectRow;
    std::function<void(const AssetActivityLocation &)> onResolveLocation;
};

// One item of the panel's list.
struct HistoryTripsStopsEntry
{
    enum class Kind { controls, header, day, row, empty };

    Kind kind = Kind::controls;
    // The local date of a day heading.
    QDate day;
    // A row's place among the rows shown.
    int row = -1;

    bool operator==(const HistoryTripsStopsEntry &) const = default;
};

// The trips and stops report: the stopped-time figures, "Stops only", km or
// mi, and the rows under a heading per local day, as a six-column table from
// 760 px wide and as expandable cards below. It keeps no state of the
// report's: the screen hands the filter, the unit and the addresses. Its
// items are made as they scroll into view; an address that arrives is
// written into the rows that show it. Rows in view ask for the addresses of
// their places that have none.
class HistoryTripsStopsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryTripsStopsPanel(QWidget *parent = nullptr);

    void setInputs(HistoryTripsStopsPanelInputs inputs);

    // 760 px and a text scale of at most 20/14.
    static bool tableModeFor(int width, double textScale);
    // 1h 02m 05s.
    static QString durationText(std::chrono::microseconds duration);
    // A place as a row writes it: the recorded address, a looked-up one,
    // the coordinates, or "Location unavailable".
    static QString placeText(const AssetActivityLocation &location,
                             const QHash<QString, QString> &resolved);
    // The list: the controls, the column header in table mode when there
    // are rows, a day heading before each row whose local date is new, the
    // rows, or the empty text.
    static QList<HistoryTripsStopsEntry> entries(const QList<HistoryTripsStopsRow> &rows,
                                                 bool table);
    const QList<HistoryTripsStopsEntry> &entries() const { return m_entries; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *item(int index);
    QWidget *controls();
    QWidget *tableHeader();
    QWidget *dayHeading(const QDate &day);
    QWidget *tableRow(const HistoryTripsStopsRow &row, int position);
    QWidget *card(const HistoryTripsStopsRow &row, int position);
    QString locationsText(const HistoryTripsStopsRow &row, bool withLabels) const;
    // Writes the addresses known now into the rows that are made.
    void showAddresses();
    void scheduleLookups();
    void lookUpVisible();

    HistoryTripsStopsPanelInputs m_inputs;
    bool m_built = false;
    bool m_table = false;
    HistoryLazyList *m_list = nullptr;
    QList<HistoryTripsStopsRow> m_rows;
    QList<HistoryTripsStopsEntry> m_entries;
    // Keys each row asked for, by the row's place in the list.
    QHash<int, QSet<QString>> m_requested;
    QSet<int> m_expanded;
    // The kinds' icons, drawn once per list.
    QHash<int, QPixmap> m_icons;
    bool m_lookupScheduled = false;
};
