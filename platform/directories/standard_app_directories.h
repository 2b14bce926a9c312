#pragma once

#include "platform/directories/app_directories.h"

// The XDG locations through QStandardPaths; application support is the
// application's data directory (named after the organisation and application).
class StandardAppDirectories : public AppDirectories
{
    Q_OBJECT
public:
    using AppDirectories::AppDirectories;

    QString applicationSupport() const override;
    QString documents() const override;
    QString temporary() const override;
};
