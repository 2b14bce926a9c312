/*
 * Covers how rules are filtered by type, kind and location. Locations are offered as options whose
 * ids join a kind and a number, and the same ids are stored in the filters and turned back into
 * labels. The chips report a reduced filter set through a callback, while the dialog returns its
 * set through an awaited task. A cancelled dialog gives no value, which callers must tell apart
 * from an empty set that clears the filters.
 */
#include "app/maintenance/rules/maintenance_rule_filter_views.h"
#include "tests/app/maintenance_rules/maintenance_rule_test_support.h"
#include "tests/support/screenshots.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

MaintenanceBootstrap bootstrap()
{
    MaintenanceBootstrap made;
    made.customers = {{QStringLiteral("4"), QStringLiteral("Northern Haulage")}};
    made.sites = {{QStringLiteral("14"), QStringLiteral("Depot North")},
                  {QStringLiteral("15"), QStringLiteral("Quarry")}};
    made.assets = {{QStringLiteral("7"), QStringLiteral("Truck 7")},
                   {QStringLiteral("8"), QStringLiteral("Loader north")}};
    return made;
}

QStringList ids(const QList<MaintenanceRuleScopeOption> &options)
{
    QStringList out;
    for (const MaintenanceRuleScopeOption &option : options)
        out.append(option.id);
    return out;
}

} // namespace

TEST(RuleScope, OptionsMatchByLabelOrKindAndLabelsSayWhatIsGone)
{
    const MaintenanceBootstrap made = bootstrap();
    const auto options = maintenanceRuleScopeOptions(made);
    // Options come as customers, then sites, then assets. The kind in the id keeps apart entries
    // of different kinds that share a number.
    EXPECT_EQ(ids(options),
              QStringList({"customer-4", "site-14", "site-15", "asset-7", "asset-8"}));
    // The query is trimmed and matched anywhere in the label without regard to case, so
    // "Northern", "North" and "north" are all found.
    EXPECT_EQ(ids(maintenanceRuleScopeMatches(options, QStringLiteral(" NORTH "))),
              QStringList({"customer-4", "site-14", "asset-8"}));
    // No label contains "si", so both hits come from the kind, "Site".
    EXPECT_EQ(ids(maintenanceRuleScopeMatches(options, QStringLiteral("si"))),
              QStringList({"site-14", "site-15"}));
    QList<MaintenanceRuleScopeOption> many;
    for (int i = 0; i < 30; ++i)
        many.append({QString::number(i), QStringLiteral("Asset"), QStringLiteral("A")});
    // An empty query matches everything, and the list of matches is cut at 25 of the 30.
    EXPECT_EQ(maintenanceRuleScopeMatches(many, {}).size(), 25);

    EXPECT_EQ(maintenanceRuleScopeLabel(QStringLiteral("site-14"), &made),
              u"Site \u00b7 Depot North");
    // Number 7 exists as an asset but not as a site, so the lookup has to respect the kind. An id
    // without a kind falls back to "Location", and the bootstrap may be null.
    EXPECT_EQ(maintenanceRuleScopeLabel(QStringLiteral("site-7"), &made),
              u"Site \u00b7 unavailable");
    EXPECT_EQ(maintenanceRuleScopeLabel(QStringLiteral("-7"), nullptr),
              u"Location \u00b7 unavailable");
}

TEST_F(RuleDialogTest, ChipsRemoveOneFilterEachOrAll)
{
    const MaintenanceBootstrap made = bootstrap();
    // Site 99 is not in the bootstrap. Its chip must still appear, or the user could not remove a
    // filter whose location is gone.
    const MaintenanceRuleFilters filters({QStringLiteral("20"), QStringLiteral("3")},
                                         {QStringLiteral("km")}, QStringLiteral("site-99"));
    std::optional<MaintenanceRuleFilters> changed;
    auto *chips = new MaintenanceRuleFilterChips(
        filters, made, [&](MaintenanceRuleFilters to) { changed = to; }, page);
    chips->resize(900, 60);
    chips->show();
    // The click runs the callback at once, so the result can be read straight after it. If no
    // callback has run yet, value() throws instead of returning a made-up set.
    const auto remove = [&](const QString &key) {
        chips->findChild<QToolButton *>(key + QStringLiteral("-remove"))->click();
        return changed.value();
    };
    EXPECT_EQ(remove(QStringLiteral("maintenance-rule-chip-type-20")),
              MaintenanceRuleFilters({QStringLiteral("3")}, {QStringLiteral("km")},
                                     QStringLiteral("site-99")));
    EXPECT_EQ(remove(QStringLiteral("maintenance-rule-chip-kind-km")).kinds(), QStringList());
    EXPECT_EQ(remove(QStringLiteral("maintenance-rule-chip-scope")).scope(), std::nullopt);
    // The chip is still there after its own click: removing a filter reports the new set but does
    // not rebuild this row.
    EXPECT_EQ(chips->findChild<QToolButton *>(QStringLiteral("maintenance-rule-chip-scope-remove"))
                  ->toolTip(),
              u"Remove Site \u00b7 unavailable");
    chips->findChild<QPushButton *>(QStringLiteral("maintenance-rule-filter-clear"))->click();
    EXPECT_TRUE(changed->isEmpty());
}

TEST_F(RuleDialogTest, FilterDialogAppliesChipsAndAChosenLocation)
{
    auto task
        = showMaintenanceRuleFilters(page, bootstrap(), {}, true, QStringLiteral("Filter rules"));
    auto *dialog = shown<MaintenanceRuleFilterDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->resetButton()->isEnabled());
    // Type 3 is clicked before type 1, yet the applied set equals one listing 1 first, so the
    // order of clicks does not matter.
    dialog->chip(QStringLiteral("maintenance-rule-filter-type-3"))->click();
    dialog->chip(QStringLiteral("maintenance-rule-filter-type-1"))->click();
    dialog->chip(QStringLiteral("maintenance-rule-filter-kind-time"))->click();
    EXPECT_TRUE(dialog->resetButton()->isEnabled());
    dialog->scopeSearch()->setText(QStringLiteral("quar"));
    // One remaining offer leaves no doubt about what Enter picks. The signal is emitted directly,
    // which avoids depending on keyboard focus.
    ASSERT_EQ(dialog->scopeOffers()->count(), 1);
    Q_EMIT dialog->scopeSearch()->returnPressed();
    // Once a location is chosen the search field is hidden. isVisibleTo tests this relative to the
    // dialog, whatever the state of the windows around it.
    EXPECT_FALSE(dialog->scopeSearch()->isVisibleTo(dialog));
    saveScreenshot(navigator.get(), QStringLiteral("maintenance-rule-filter-light"));
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-rule-filter-apply"))->click();
    const std::optional<MaintenanceRuleFilters> applied = awaitTask(std::move(task));
    EXPECT_EQ(applied,
              MaintenanceRuleFilters({QStringLiteral("1"), QStringLiteral("3")},
                                     {QStringLiteral("time")}, QStringLiteral("site-15")));
}

TEST_F(RuleDialogTest, NotificationFiltersKeepHiddenKindsUntilReset)
{
    const MaintenanceRuleFilters current({}, {QStringLiteral("hours")}, std::nullopt);
    auto task = showMaintenanceRuleFilters(page, bootstrap(), current, false,
                                           QStringLiteral("Filter notifications"));
    auto *dialog = shown<MaintenanceRuleFilterDialog>();
    ASSERT_TRUE(dialog);
    // With false as the fourth argument there is no chip for hours, but the filter still counts:
    // reset is enabled and chosen() returns it unchanged. Dropping it silently would alter the
    // list without the user asking.
    EXPECT_EQ(dialog->chip(QStringLiteral("maintenance-rule-filter-kind-hours")), nullptr);
    EXPECT_TRUE(dialog->resetButton()->isEnabled());
    EXPECT_EQ(dialog->chosen(), current);
    dialog->resetButton()->click();
    EXPECT_TRUE(dialog->chosen().isEmpty());
    // Cancelled: the list keeps its filters.
    navigator->maybePop();
    // The dialog's own set was already empty after the reset, yet leaving it gives no value rather
    // than that empty set.
    EXPECT_EQ(awaitTask(std::move(task)), std::nullopt);
}
