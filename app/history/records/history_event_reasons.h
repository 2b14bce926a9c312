#pragma once

#include <QString>
#include <QStringView>

// The label of a device event code ("1" is "Ignition on"); a code the table
// does not know is its own label.
QString historyEventReasonLabel(QStringView code);
