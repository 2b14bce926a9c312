#pragma once

#include "app/fleet_panel/fleet_freshness.h"

#include <QWidget>

// One line under the fleet list telling how current the fleet is: a status
// dot and the strip's text, cut with an ellipsis. The screen sets its
// content again on every age tick.
class FleetFreshnessStrip : public QWidget
{
    Q_OBJECT

public:
    explicit FleetFreshnessStrip(QWidget *parent = nullptr);

    void setContent(const FleetFreshnessStripContent &content);
    const FleetFreshnessStripContent &content() const { return m_content; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    FleetFreshnessStripContent m_content;
};
