#pragma once

#include "toolkit/widgets/notifier.h"

// The share of the compact history layout given to the analysis part, from
// 0 to 1. Turning to a view or a record raises it so that the analysis
// shows; nothing here ever lowers it.
class HistoryMobileSplitController : public ChangeNotifier
{
    Q_OBJECT

public:
    static constexpr double kInitial = 0.33;

    using ChangeNotifier::ChangeNotifier;

    double fraction() const { return m_fraction; }
    // Clamped to [0, 1]; infinities and NaN are ignored.
    void resizeTo(double fraction);
    // At least 0.36, or 0.66 when `expanded`.
    void ensureVisible(bool expanded = false);

private:
    double m_fraction = kInitial;
};
