#pragma once

#include <QObject>
#include <QString>

// Where the application keeps its files.
class AppDirectories : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Private application data; exists once this returns.
    virtual QString applicationSupport() const = 0;
    virtual QString documents() const = 0;
    virtual QString temporary() const = 0;
};
