/*
 * Builds maintenance values from JSON text and gives tests a themed navigator with one page to lay
 * widgets on. SetUp() shows it in the light theme at 1200 by 800, and shown() then waits for a
 * child to turn up in that navigator.
 */
#pragma once

#include "app/maintenance/data/maintenance_readers.h"
#include "app/widgets/cv_theme.h"
#include "tests/support/async.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The value a maintenance reply carries, from its JSON text.
inline MaintenanceValue maintenanceValue(const char *json)
{
    // The text is spliced in as it stands, so it must be valid JSON: "{}" makes
    // {"version":1,"value":{}}.
    const QByteArray body = QByteArray(R"({"version":1,"value":)") + json + '}';
    return readMaintenanceResource(MaintenanceReply(body))[u"value"];
}

// A page in a navigator of its own, for the dialogs that show over it.
class RuleDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { show(); }

    void show(CVTheme theme = CVTheme::light, QSize size = {1200, 800})
    {
        // A second call replaces the earlier navigator, so widgets found in that one must not be
        // used afterwards.
        navigator = std::make_unique<Navigator>();
        CVThemeScope::attach(navigator.get(), CVThemeScopeData {.theme = theme});
        page = new QWidget;
        navigator->push(new Route(QStringLiteral("/page"), page));
        navigator->resize(size);
        navigator->show();
    }

    template<typename T> T *shown(const QString &name = {})
    {
        T *found = nullptr;
        awaitCondition([&] {
            found = name.isEmpty() ? navigator->findChild<T *>() : navigator->findChild<T *>(name);
            return found != nullptr;
        });
        return found;
    }

    std::unique_ptr<Navigator> navigator;
    QWidget *page = nullptr;
};
