#pragma once

#include "toolkit/foundation/app_exception.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <optional>

// The keychain could not be read or written (locked, missing or refusing).
// It never means "nothing is stored": callers must not treat it as absence.
class SecureStorageException : public AppException
{
public:
    using AppException::AppException;
};

// Secret key-value storage of the signed-in OS user. Keys begin "corvessen.".
class SecureStorage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The stored value, or nullopt when nothing is stored under `key`.
    // Throws SecureStorageException when the store cannot answer.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces any value under `key`. Throws SecureStorageException.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds. Throws SecureStorageException.
    virtual QCoro::Task<> remove(QString key) = 0;
};
