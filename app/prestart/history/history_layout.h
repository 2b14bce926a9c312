#pragma once

#include <QLayout>
#include <QWidget>

// Empties `layout`: its widgets and those of its nested layouts go, and so
// do the nested layouts.
inline void clearHistoryLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            clearHistoryLayout(nested);
            delete nested;
            continue;
        }
        delete item->widget();
        delete item;
    }
}
