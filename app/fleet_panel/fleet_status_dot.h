#pragma once

#include <QPointer>
#include <QWidget>

class FleetStatusBlink;

// A status dot for a status colour name. A flashing colour ("red_flashing")
// follows the blink phase found above the dot once it shows, fading on the
// off phase; any other colour stays as it is.
class FleetStatusDot : public QWidget
{
    Q_OBJECT

public:
    FleetStatusDot(QString colourName, int size, QWidget *parent = nullptr);

    const QString &colourName() const { return m_colourName; }
    // The colour painted now.
    QColor colour() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_colourName;
    bool m_flashing;
    QPointer<FleetStatusBlink> m_blink;
};
