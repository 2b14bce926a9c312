/*
 * Sorts a catalogue's apps into groups by label and gives each group a key. Groups stand in the
 * order their labels first appear, and apps keep catalogue order within them. Keys are settled in
 * a second pass, once each group is complete, from an app's own key or else from words in the
 * label.
 */
#include "app/navigation/package_group.h"

#include "app/navigation/navigation_catalog.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Words of a group label and the key they stand for; the first row whose
// words all occur in the label decides.
struct LabelRule
{
    // A rule with one word leaves the second view empty, and matches() counts an empty word as
    // found.
    std::array<QLatin1StringView, 2> words;
    QLatin1StringView key;
};

// Order matters, as does matching inside words: "Fleet Safety" becomes "telematics" because the
// "fleet" row comes before "safety", and "schedul" covers both "schedule" and "scheduling".
constexpr LabelRule kLabelRules[] = {
    {{"fav"_L1}, "favourites"_L1},
    {{"telematics"_L1}, "telematics"_L1},
    {{"fleet"_L1}, "telematics"_L1},
    {{"tracking"_L1}, "telematics"_L1},
    {{"quil"_L1, "mark"_L1}, "quil_mark"_L1},
    {{"prestart"_L1}, "quil_mark"_L1},
    {{"pre-start"_L1}, "quil_mark"_L1},
    {{"safety"_L1}, "quil_mark"_L1},
    {{"workforce"_L1}, "workforce"_L1},
    {{"staff"_L1}, "workforce"_L1},
    {{"people"_L1}, "workforce"_L1},
    {{"driver"_L1}, "workforce"_L1},
    {{"customer"_L1}, "customer_hub"_L1},
    {{"crm"_L1}, "customer_hub"_L1},
    {{"hub"_L1}, "customer_hub"_L1},
    {{"business"_L1}, "customer_hub"_L1},
    {{"schedul"_L1}, "scheduling"_L1},
    {{"dispatch"_L1}, "scheduling"_L1},
    {{"transport"_L1}, "scheduling"_L1},
    {{"admin"_L1}, "corvessen_admin"_L1},
};

bool matches(const LabelRule &rule, const QString &label)
{
    return std::all_of(rule.words.begin(), rule.words.end(), [&](QLatin1StringView word) {
        return word.isEmpty() || label.contains(word);
    });
}

} // namespace

QList<PackageGroup> groupedApps(const NavigationCatalog &catalog)
{
    QList<PackageGroup> groups;
    for (const NavigationApp &app : catalog.apps()) {
        // Labels are compared as optionals, so apps without a group share one entry, apart from
        // those whose label is an empty string.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const PackageGroup &group) {
            return group.label == app.group;
        });
        if (group == groups.end()) {
            groups.append(PackageGroup {
                .id = app.group ? u"group:"_s + *app.group : u"ungrouped:0"_s,
                .label = app.group,
                .key = {},
                .apps = {},
            });
            // append() may move the list's storage, so the iterator is taken again before use.
            group = std::prev(groups.end());
        }
        group->apps.append(app);
    }
    for (PackageGroup &group : groups) {
        // The first app that has a key decides, even if it is not the group's first app. If that
        // key is blank, the label is used and later apps are not tried.
        const auto keyed
            = std::find_if(group.apps.cbegin(), group.apps.cend(),
                           [](const NavigationApp &app) { return app.groupKey.has_value(); });
        group.key = resolveGroupKey(keyed == group.apps.cend() ? std::nullopt : keyed->groupKey,
                                    group.label);
    }
    return groups;
}

QString resolveGroupKey(const std::optional<QString> &groupKey, const std::optional<QString> &label)
{
    // Trimming and lower-casing come first, so " CustomerHub " becomes "customer_hub". A key
    // unknown here is returned in lower case and the label is not consulted.
    const QString key = groupKey.value_or(QString()).trimmed().toLower();
    if (key == "quilmark"_L1)
        return u"quil_mark"_s;
    if (key == "customerhub"_L1)
        return u"customer_hub"_s;
    if (!key.isEmpty())
        return key;
    const QString words = label.value_or(QString()).trimmed().toLower();
    if (words.isEmpty())
        return u"default"_s;
    for (const LabelRule &rule : kLabelRules) {
        if (matches(rule, words))
            return rule.key;
    }
    return u"default"_s;
}
