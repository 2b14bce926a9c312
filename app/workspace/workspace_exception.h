#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QString>

#include <utility>

// A caller passed a value the workspace cannot take (an empty or repeated tab
// id, a non-finite size, an inconsistent tab request). `name()` names the
// argument when one is to blame.
class WorkspaceArgumentException : public AppException
{
public:
    WorkspaceArgumentException(QString name, QString message)
        : AppException(std::move(message))
        , m_name(std::move(name))
    { }
    explicit WorkspaceArgumentException(QString message)
        : AppException(std::move(message))
    { }

    const QString &name() const { return m_name; }

private:
    QString m_name;
};

// Stored workspace data (a window layout, a native tab request) that cannot
// be read back. The recovery file treats it as an invalid file.
class WorkspaceFormatException : public AppException
{
public:
    using AppException::AppException;
};
