#pragma once

#include <QString>

#include <functional>

// One entry of a maintenance pop-up menu: a rule's, a notification's or an
// upcoming service's.
struct MaintenanceMenuItem
{
    QString label;
    // A CV icon ligature.
    QString icon;
    QString detail;
    std::function<void()> action;
};
