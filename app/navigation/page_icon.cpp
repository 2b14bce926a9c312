/*
 * Turns a string of icon classes into one glyph name by plain substring search. pageIcon()
 * lower-cases the string and walks the ordered table of iconRules() from the top; the first row
 * with a word anywhere in the string gives the glyph and ends the walk. The result therefore
 * depends on the order of the rows as much as on their words, while the order of the words inside
 * a row has no effect. The table is constant, so calls share no changing state.
 */
#include "app/navigation/page_icon.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Words that may occur in the classes and the glyph they give; the first row
// with a word in the classes decides, so the more particular rows come first
// (a map marker is a place before it is a map).
struct IconRule
{
    // Kept in lower case, because they are sought in lower-cased classes. A word is also found
    // inside a longer one, so "maint" covers "maintenance".
    QList<QLatin1StringView> words;
    // A view of a string literal, like the words: the row owns no text, so whatever it points to
    // must outlive the table.
    QLatin1StringView glyph;
};

const QList<IconRule> &iconRules()
{
    // Built at the first call and kept from then on, so the returned reference stays valid. A row
    // must stand before any other row whose word occurs inside one of its own: "id-card" contains
    // "car" and would otherwise give local_shipping, "bookmark" contains "book" and would give
    // description, and "prestart" contains "star".
    static const QList<IconRule> rules {
        {{"grid"_L1, "th-large"_L1, "squares"_L1}, "grid_view"_L1},
        {{"sparkle"_L1, "wand"_L1, "magic"_L1, "robot"_L1, "brain"_L1}, "auto_awesome"_L1},
        {{"fuel"_L1, "gas-pump"_L1, "droplet"_L1}, "local_gas_station"_L1},
        {{"route"_L1, "directions"_L1, "road"_L1}, "route"_L1},
        {{"map-marker"_L1, "location-dot"_L1, "pin"_L1}, "place"_L1},
        {{"map"_L1, "location"_L1, "globe"_L1, "compass"_L1}, "map"_L1},
        {{"gauge"_L1, "tachometer"_L1, "speed"_L1, "meter"_L1}, "speed"_L1},
        {{"id-card"_L1}, "people_outline"_L1},
        {{"truck"_L1, "vehicle"_L1, "car"_L1, "fleet"_L1, "tractor"_L1, "forklift"_L1, "bus"_L1,
          "van"_L1, "trailer"_L1},
         "local_shipping"_L1},
        {{"wrench"_L1, "screwdriver"_L1, "tool"_L1, "maint"_L1, "service"_L1, "hammer"_L1},
         "build"_L1},
        {{"cog"_L1, "gear"_L1, "sliders"_L1, "settings"_L1}, "settings"_L1},
        {{"shield"_L1, "helmet"_L1, "hard-hat"_L1, "safety"_L1, "hazard"_L1}, "shield"_L1},
        {{"chart"_L1, "report"_L1, "analytics"_L1, "graph"_L1, "signal"_L1}, "bar_chart"_L1},
        {{"dashboard"_L1, "overview"_L1}, "dashboard"_L1},
        {{"check"_L1, "clipboard"_L1, "list"_L1, "task"_L1, "prestart"_L1, "inspect"_L1,
          "audit"_L1},
         "fact_check"_L1},
        {{"history"_L1}, "history"_L1},
        {{"clock"_L1, "time"_L1, "stopwatch"_L1, "hourglass"_L1}, "schedule"_L1},
        {{"calendar"_L1, "schedule"_L1, "event"_L1}, "calendar_month"_L1},
        {{"user"_L1, "people"_L1, "person"_L1, "team"_L1, "group"_L1, "address-book"_L1,
          "contact"_L1},
         "people_outline"_L1},
        {{"building"_L1, "warehouse"_L1, "industry"_L1, "factory"_L1, "store"_L1, "site"_L1},
         "business"_L1},
        {{"invoice"_L1, "receipt"_L1, "dollar"_L1, "money"_L1, "credit"_L1, "wallet"_L1, "bill"_L1,
          "coin"_L1, "cash"_L1, "calculator"_L1},
         "receipt_long"_L1},
        {{"bullhorn"_L1, "megaphone"_L1, "campaign"_L1}, "campaign"_L1},
        {{"envelope"_L1, "mail"_L1, "message"_L1, "comment"_L1, "chat"_L1, "inbox"_L1,
          "paper-plane"_L1},
         "mail"_L1},
        {{"bell"_L1, "alert"_L1, "notification"_L1, "alarm"_L1, "siren"_L1}, "notifications"_L1},
        {{"box"_L1, "cube"_L1, "package"_L1, "pallet"_L1, "inventory"_L1, "archive"_L1},
         "inventory_2"_L1},
        {{"bolt"_L1, "plug"_L1, "battery"_L1, "charging"_L1, "power"_L1}, "bolt"_L1},
        {{"camera"_L1, "video"_L1, "monitor"_L1, "desktop"_L1, "screen"_L1, "tv"_L1, "kiosk"_L1},
         "monitor"_L1},
        {{"tag"_L1, "barcode"_L1, "qrcode"_L1, "scan"_L1}, "qr_code_2"_L1},
        {{"briefcase"_L1, "suitcase"_L1, "handshake"_L1, "work"_L1}, "work_outline"_L1},
        {{"code"_L1, "terminal"_L1, "webhook"_L1, "api"_L1}, "code"_L1},
        {{"database"_L1, "server"_L1, "cloud"_L1}, "storage"_L1},
        {{"lock"_L1, "key"_L1, "admin"_L1, "fingerprint"_L1}, "admin_panel_settings"_L1},
        {{"phone"_L1, "headset"_L1, "support"_L1, "life-ring"_L1, "question"_L1, "help"_L1},
         "support_agent"_L1},
        {{"pen"_L1, "edit"_L1, "pencil"_L1}, "edit"_L1},
        {{"home"_L1, "house"_L1}, "home"_L1},
        {{"bookmark"_L1}, "star_outline"_L1},
        {{"file"_L1, "document"_L1, "folder"_L1, "book"_L1, "note"_L1, "award"_L1,
          "certificate"_L1},
         "description"_L1},
        {{"star"_L1, "favourite"_L1, "favorite"_L1}, "star_outline"_L1},
    };
    return rules;
}

} // namespace

QString pageIcon(const QString &iconClasses)
{
    const QString classes = iconClasses.toLower();
    // For "fa-file-invoice" the row with "invoice" comes before the one with "file", so the result
    // is receipt_long and not description.
    for (const IconRule &rule : iconRules()) {
        if (std::any_of(rule.words.begin(), rule.words.end(),
                        [&](QLatin1StringView word) { return classes.contains(word); }))
            return rule.glyph;
    }
    // An empty string contains none of the words and ends here as well.
    return u"apps"_s;
}
