#pragma once

#include "app/gauges/model/gauge_value.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CVIconButton;
class QPushButton;

// What the live gauges panel tells its status row on each build.
struct GaugesStatusInputs
{
    HistoryInstant now;
    bool live = false;
    bool connected = false;
    bool connecting = false;
    std::optional<HistoryInstant> trackerReceivedAt;
    std::optional<HistoryInstant> canRecordedAt;
    std::optional<HistoryInstant> canReceivedAt;
    // The displayed CAN readings.
    QList<GaugeValue> values;
    bool touch = false;
    bool showCustomiseLabel = false;
};

// The texts and counts of one build of the row, and of the "Reading status"
// dialog opened from it.
struct GaugeStatusDetails
{
    QString feedLabel;
    QString feedDescription;
    QString trackerAge;
    QString tracker;
    QString canAge;
    QString shortCanAge;
    QString canDescription;
    QString lastCanRecorded;
    QString lastCanReceived;
    QString deliveryDelay;
    int heldCount = 0;
    int missingCount = 0;

    static GaugeStatusDetails of(const GaugesStatusInputs &inputs);
};

// "—" without a time, "future time" after `now`, else gaugeAge().
QString gaugeStatusAge(const std::optional<HistoryInstant> &time, HistoryInstant now);
// "—", "future", else the age without " ago" ("5m", "now").
QString gaugeStatusShortAge(const std::optional<HistoryInstant> &time, HistoryInstant now);

// The live gauges' one-line header: the CAN feed's state, the tracker's and
// the readings' ages (short when space is short), reading status and
// "Customise gauges". No timer: its ages move as the panel rebuilds it.
class GaugesStatusRow : public QWidget
{
    Q_OBJECT

public:
    explicit GaugesStatusRow(QWidget *parent = nullptr);
    ~GaugesStatusRow() override;

    // None disables the customise button.
    void setInputs(GaugesStatusInputs inputs, std::function<void()> onCustomise);
    const GaugeStatusDetails &details() const { return m_details; }
    // Whether the row shows short ages.
    bool shortRow() const;
    // Opens the "Reading status" dialog for this build's details.
    void showDetails();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Slots;
    Slots slotsFor(qreal width) const;
    int buttonSide() const { return m_inputs.touch ? 48 : 36; }
    void placeButtons();

    GaugesStatusInputs m_inputs;
    GaugeStatusDetails m_details;
    std::function<void()> m_onCustomise;
    CVIconButton *m_info = nullptr;
    CVIconButton *m_customise = nullptr;
    QPushButton *m_customiseLabel = nullptr;
    bool m_dialogOpen = false;
    QPointer<QWidget> m_dialog;
};
