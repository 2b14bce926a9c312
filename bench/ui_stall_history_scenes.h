#pragma once

// The history screen's views over the week of 200,000 records
// (history_fixture.h), as ui_stall_bench measures them: each view opened
// through the panel host the screen shows them in, until it has painted
// what it shows, and a drag of the gauges' time backwards.
#include <qcoro/qcorotask.h>

QCoro::Task<void> openHistoryUsageGraph();
QCoro::Task<void> openHistoryDataList();
QCoro::Task<void> openHistoryTripsAndStops();
// The gauges shown at the week's last report, as the screen opens them.
QCoro::Task<void> showHistoryGaugesAtTheEnd();
// From there, a drag of the replay slider back by two hours, a pointer
// move a frame, until the gauges show the moment where it ended.
QCoro::Task<void> dragHistoryGaugesBackwards();
// Drops the week and its window, before the application goes.
void releaseHistoryStallScenes();
