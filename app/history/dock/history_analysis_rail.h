#pragma once

#include "app/live_map/history_panel_type.h"

#include <QWidget>

#include <functional>

// The desktop history's vertical list of analysis views, the current one
// filled with the primary colour; a click chooses a view, the current one
// too. Built again whenever the view changes.
class HistoryAnalysisRail : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 176;

    HistoryAnalysisRail(HistoryPanelType current, std::function<void(HistoryPanelType)> onChosen,
                        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
