#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The arguments of a row action the platform writes as one script call,
// `functionName(literal, ...)` with an optional trailing ";". Quoted
// strings come back unescaped; the bare words true, false, null and
// integers as written. Anything else (another function, a second
// statement, an expression, a broken escape) gives an empty list.
QStringList nativeAccountActionArguments(const std::optional<QString> &attribute,
                                         QStringView functionName);
