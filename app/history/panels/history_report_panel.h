#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QVBoxLayout;
struct HistoryPanelInputs;

// The driver behaviour and speeding views: the platform's report of the
// loaded window as it sent it (a waiting, failed or unavailable state until
// it is ready). The speeding report puts its trips and stretches on the map
// and switches the map to speeding alone; its events link to the history's
// records. The speeding view's limit row, the screen's, stands above it.
class HistoryReportPanel : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryReportPanel(QWidget *parent = nullptr);
    ~HistoryReportPanel() override;

    void setInputs(const HistoryPanelInputs &inputs);

    // The ordered legend of a speeding section: "band_order" (else the
    // colours' keys) keeping the names that have a colour.
    static QStringList speedingBands(const QJsonObject &section);
    // The section a view reads: its own entry, else the analysis itself
    // when it has a "state", else empty.
    static QJsonObject section(const std::optional<QJsonObject> &analysis, const QString &name);

private:
    void rebuild();
    QList<QWidget *> waiting(const QJsonObject &section);
    QList<QWidget *> speedingReport(const QJsonObject &section);
    QList<QWidget *> driverReport(const QJsonObject &section);
    QWidget *speedingTrip(const QJsonObject &trip, int position);
    QWidget *speedingStretch(const QJsonObject &stretch);
    QWidget *eventTile(const QJsonObject &event, const QString &title, const QString &subtitle,
                       QWidget *detail, std::function<void()> onTap);

    std::unique_ptr<HistoryPanelInputs> m_inputs;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_list;
    // The speeding trips the user opened, by identity.
    QSet<QString> m_expanded;
};
