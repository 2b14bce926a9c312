#pragma once

#include <QJsonValue>
#include <QString>

// A value as JSON text, to stand as a literal in a page script's source: text
// from the platform or the user can never end the literal early and run.
QString scriptLiteral(const QJsonValue &value);
