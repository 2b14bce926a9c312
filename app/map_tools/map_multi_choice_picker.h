#pragma once

#include "app/map_tools/map_tools_json.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

// A searchable list of check boxes over `options`, `selected` ticked (ids
// without an option shown as previously selected). "Apply selections"
// yields the ticked ids in the order they were ticked; "Cancel" or a
// dismissal yields none. Rows hidden by the search keep their ticks.
QCoro::Task<std::optional<QStringList>> mapPickMultiple(QWidget *context, QString title,
                                                        QStringList selected, MapChoices options);
