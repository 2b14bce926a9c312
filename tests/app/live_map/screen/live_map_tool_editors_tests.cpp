// The live map's geofence and alert editors, statistics buckets, place
// search and layer visibility as a user reaches them, over the real screen
// against the demo platform.

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/toolbar/map_overlay_layers_loader.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_tools/map_place_search.h"
#include "app/widgets/cv_button.h"
#include "tests/app/live_map/screen/live_map_tools_fixture.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_tools_edit_routes.h"
#include "tools/demo_platform/routes/map_tools_routes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

// The widget keyed `name` in the dialog or sheet on top, once it is there.
template<typename T = QWidget> T *onTop(Navigator *navigator, const QString &name)
{
    // The predicate sets `found` afresh on each poll, so the return value carries the outcome: the
    // widget, or null once kLimit has passed. The wait's own result is dropped, and callers that
    // use the widget assert on the pointer instead.
    T *found = nullptr;
    awaitCondition(
        [&] {
            // The live map screen itself is the bottom route. With one route on the stack nothing
            // has opened yet, so the search yields null and the wait goes on rather than looking
            // through the screen's own widgets.
            found = navigator->routes().size() > 1 ? navigator->currentRoute()->findChild<T *>(name)
                                                   : nullptr;
            return found != nullptr;
        },
        kLimit);
    return found;
}

// Turns labels into their texts in the order given, so a caller can compare the whole list or look
// for one entry with contains().
QStringList texts(const QList<QLabel *> &labels)
{
    QStringList all;
    for (const QLabel *label : labels)
        all.append(label->text());
    return all;
}

bool overlayHasGeofence(LiveMapScreen *screen, const QString &name)
{
    // Asks for both the layer switch and the circle: a geofence that is in the inputs while
    // geofencesOn is false counts as not shown.
    const MapOverlayInputs &overlays = screen->canvas().overlayLayers().inputs();
    return overlays.geofencesOn
        && std::any_of(overlays.geofences.cbegin(), overlays.geofences.cend(),
                       [&name](const MapOverlayGeofence &g) { return g.name == name; });
}

// ASSERT_TRUE needs a void function, so this returns nothing. If no button with exactly this label
// turns up in five seconds, the assertion leaves before `confirm` is dereferenced.
void pressConfirm(Navigator *navigator, const QString &label)
{
    CVButton *confirm = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            for (CVButton *button : navigator->currentRoute()->findChildren<CVButton *>()) {
                if (button->label() == label)
                    confirm = button;
            }
            return confirm != nullptr;
        },
        5s));
    confirm->click();
}

} // namespace

// Follows one circle through its whole life: two points on the canvas give centre and radius, the
// editor checks and saves the form, the platform's record is read back, and the saved circle is
// then reopened from the map. The route count tells when an editor has closed: 1 means that the
// screen is alone again.
TEST_F(LiveMapToolsTest, aDrawnGeofenceIsSavedOnThePlatformAndShownOnTheMap)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    ASSERT_TRUE(tools().available(MapTool::drawGeofence));
    // Measuring is opened first so that the switch to drawing has something to put away; the
    // measurement must no longer be visible afterwards.
    tools().open(MapTool::measure);
    tools().open(MapTool::drawGeofence);
    EXPECT_FALSE(tools().measurement().visible());
    // The points go straight into the callback the canvas holds, so no mouse event or map
    // projection takes part and the coordinates are exact.
    const auto &draw = screen->canvas().callbacks().drawPoint;
    draw({-33.86, 151.20});
    EXPECT_EQ(tools().drawCentre(), (LatLng {-33.86, 151.20}));
    // The second point lies on the rim and ends the drawing. It is 0.01 degrees east on the same
    // parallel, and a degree of longitude shrinks with the cosine of the latitude: on a sphere
    // 0.01 × 111.2 km × 0.830 is about 923 m.
    draw({-33.86, 151.21});
    EXPECT_FALSE(tools().drawingGeofence());
    QWidget *editor = onTop(navigator, u"map-geofence-editor"_qs);
    ASSERT_TRUE(editor);
    // The ellipsoid's distance, not the sphere's (923 m).
    EXPECT_EQ(editor->findChild<QLineEdit *>(u"geofence-radius"_qs)->text(), u"925");
    EXPECT_EQ(editor->findChild<QLineEdit *>(u"geofence-latitude"_qs)->text(), u"-33.860000");

    // Nothing is sent until the form is complete.
    auto *save = editor->findChild<QPushButton *>(u"geofence-save"_qs);
    // The name is still empty, so the press must end at the field's error. The message is checked
    // without a wait because the form sets it during the click.
    save->click();
    EXPECT_EQ(editor->findChild<QLabel *>(u"geofence-name-error"_qs)->text(),
              u"Enter a geofence name.");
    auto *name = editor->findChild<QLineEdit *>(u"geofence-name"_qs);
    name->setText(u"North gate"_qs);
    // QLineEdit::setText does not emit textEdited, which stands for typing by a user. It is
    // emitted by hand so that the form reacts to the edit and takes the error away.
    Q_EMIT name->textEdited(name->text());
    EXPECT_TRUE(editor->findChild<QLabel *>(u"geofence-name-error"_qs)->isHidden());
    auto *client = editor->findChild<QComboBox *>(u"geofence-client"_qs);
    ASSERT_TRUE(client);
    // The client box can be empty when the editor opens, so the test waits for an entry before it
    // looks at the selection.
    ASSERT_TRUE(awaitCondition([&] { return client->count() > 0; }, kLimit));
    // An index below zero means that no client is preselected. setCurrentIndex alone does not emit
    // activated, the signal for a user's choice, so that is emitted as well.
    if (client->currentIndex() < 0) {
        client->setCurrentIndex(0);
        Q_EMIT client->activated(0);
    }
    saveScreenshot(navigator, u"live-map-tools-geofence-editor"_qs);
    save->click();
    // The editor leaves the stack after a successful save, so the platform's record is read once
    // the screen is alone.
    ASSERT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }, kLimit));
    const QJsonArray created = demo().state().feature<DemoMapTools>().createdGeofences;
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].toObject().value(u"name"_qs), u"North gate"_qs);
    // toInt() gives 0 for a JSON string, so this also checks that the radius was sent as a number
    // and not as the text of the field.
    EXPECT_EQ(created[0].toObject().value(u"radius"_qs).toInt(), 925);
    // The circle shows, and the layer switch says so too.
    EXPECT_TRUE(
        awaitCondition([&] { return overlayHasGeofence(screen, u"North gate"_qs); }, kLimit));
    EXPECT_TRUE(screen->toolbar()->layers().layers().geofences);

    // The map's "Create geofence here" starts a circle of 100 m there.
    screen->canvas().callbacks().mapContextMenuChoice(u"geofence"_qs, {-33.87, 151.22});
    editor = onTop(navigator, u"map-geofence-editor"_qs);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<QLineEdit *>(u"geofence-radius"_qs)->text(), u"100");
    editor->findChild<QPushButton *>(u"geofence-cancel"_qs)->click();
    // The next editor has the same object name. Waiting for the cancelled one to go keeps onTop
    // from handing back the old widget.
    ASSERT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }, kLimit));

    // Pressing a drawn circle's centre opens it in the editor.
    const QList<MapGeofence> &shown = tools().mapTools().geofences();
    const auto gate = std::find_if(shown.cbegin(), shown.cend(),
                                   [](const MapGeofence &g) { return g.name == u"North gate"; });
    ASSERT_NE(gate, shown.cend());
    screen->canvas().callbacks().geofencePressed(
        {gate->id, gate->name, gate->centre, gate->radius});
    editor = onTop(navigator, u"map-geofence-editor"_qs);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<QLabel *>(u"map-dialog-title"_qs)->text(), u"Edit geofence");
    EXPECT_EQ(editor->findChild<QLineEdit *>(u"geofence-name"_qs)->text(), u"North gate");
}

// The stack is three deep here: screen, list, editor. A count of 2 therefore means that the editor
// has closed and the list is on top again.
TEST_F(LiveMapToolsTest, theGeofenceListEditsAndDeletesACircle)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    tools().open(MapTool::geofences);
    QWidget *list = onTop(navigator, u"map-zones-dialog"_qs);
    ASSERT_TRUE(list);
    ASSERT_TRUE(awaitCondition(
        [&] { return !list->findChildren<QWidget *>(u"geofence-card"_qs).isEmpty(); }, kLimit));
    // A copy, not a reference: the rename and the delete below change the geofences, while the old
    // name and the id are needed until the last line.
    const MapGeofence first = tools().mapTools().geofences().first();
    // The search narrows the cards by name.
    auto *search = list->findChild<QLineEdit *>(u"geofence-search"_qs);
    search->setText(u"  no such yard "_qs);
    ASSERT_TRUE(
        awaitCondition([&] { return list->findChild<QLabel *>(u"geofence-empty"_qs); }, 5s));
    // The name is typed in capitals, so the card comes back only if the search ignores case.
    search->setText(first.name.toUpper());

    QPushButton *edit = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Exactly one edit button must be left before it is pressed. While the list still
            // shows several cards, or none, the pointer stays null, so the press cannot land on
            // another circle.
            const QList<QPushButton *> edits
                = list->findChildren<QPushButton *>(u"geofence-edit"_qs);
            edit = edits.size() == 1 ? edits.first() : nullptr;
            return edit != nullptr;
        },
        5s));
    edit->click();
    QWidget *editor = onTop(navigator, u"map-geofence-editor"_qs);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<QLineEdit *>(u"geofence-name"_qs)->text(), first.name);
    // An existing circle keeps its owner; the form says whose it is.
    EXPECT_FALSE(editor->findChild<QComboBox *>(u"geofence-owner"_qs));
    EXPECT_TRUE(editor->findChild<QLabel *>(u"geofence-ownership"_qs)
                    ->text()
                    .startsWith(u"Standalone geofence"));
    editor->findChild<QLineEdit *>(u"geofence-name"_qs)->setText(u"Main yard"_qs);
    editor->findChild<QLineEdit *>(u"geofence-radius"_qs)->setText(u"400"_qs);
    editor->findChild<QPushButton *>(u"geofence-save"_qs)->click();
    // The editor closes over the list, which shows the change.
    ASSERT_TRUE(awaitCondition([&] { return navigator->routes().size() == 2; }, kLimit));
    // The search box still holds the old name, which the renamed circle need not match, so it is
    // emptied before looking for the new one.
    search->clear();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return texts(list->findChildren<QLabel *>(u"geofence-card-name"_qs))
                .contains(u"Main yard"_qs);
        },
        kLimit));
    // The platform keeps changes by geofence id. The missing client_id shows that an edit does not
    // send the owner along.
    const QJsonObject changes
        = demo().state().feature<DemoMapToolsEdits>().geofenceChanges.value(first.id);
    EXPECT_EQ(changes.value(u"radius"_qs).toInt(), 400);
    EXPECT_FALSE(changes.contains(u"client_id"_qs));

    // Deleting asks first. The cards' buttons wait while the saved change
    // reloads the geofences.
    QPushButton *remove = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // value(0) gives null on an empty list, where first() would not be allowed; the cards
            // can be absent for a moment during the reload.
            remove = list->findChildren<QPushButton *>(u"geofence-delete"_qs).value(0);
            return remove && remove->isEnabled();
        },
        kLimit));
    // The count is taken before the press, so the wait below checks for one card fewer whatever
    // number the demo data holds. The last check expects the first card to be the circle edited
    // above.
    const qsizetype cards = list->findChildren<QWidget *>(u"geofence-card"_qs).size();
    remove->click();
    pressConfirm(navigator, u"Delete"_qs);
    ASSERT_TRUE(awaitCondition(
        [&] { return list->findChildren<QWidget *>(u"geofence-card"_qs).size() == cards - 1; },
        kLimit));
    EXPECT_TRUE(demo().state().feature<DemoMapToolsEdits>().deletedGeofences.contains(first.id));
}

// Goes from the list to the editor, from there to two pickers in turn, and back to the list. The
// finished alert is checked in the platform's record as well as on its card.
TEST_F(LiveMapToolsTest, theAlertsDialogMakesAnAlertWithItsTargetsAndRecipients)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    ASSERT_TRUE(tools().available(MapTool::alerts));
    tools().open(MapTool::alerts);
    QWidget *list = onTop(navigator, u"map-alerts-dialog"_qs);
    ASSERT_TRUE(list);
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The whole list is compared, so the demo data must start with this single alert. The
            // later count of 2 is this one plus the new one.
            return texts(list->findChildren<QLabel *>(u"geofence-alert-card-name"_qs))
                == QStringList {u"Depot arrivals"_qs};
        },
        kLimit));
    saveScreenshot(navigator, u"live-map-tools-alerts-dialog"_qs);
    ASSERT_TRUE(awaitCondition(
        [&] { return list->findChild<QPushButton *>(u"geofence-alert-new"_qs)->isEnabled(); },
        kLimit));
    list->findChild<QPushButton *>(u"geofence-alert-new"_qs)->click();
    QWidget *editor = onTop(navigator, u"map-alert-editor"_qs);
    ASSERT_TRUE(editor);
    editor->findChild<QLineEdit *>(u"geofence-alert-name"_qs)->setText(u"Night moves"_qs);
    auto *emails = editor->findChild<QPlainTextEdit *>(u"geofence-alert-emails"_qs);
    // An address whose domain has no dot is refused, and the editor stays open with its error,
    // ready for the steps below.
    emails->setPlainText(u"night@corvessen"_qs);
    editor->findChild<QPushButton *>(u"geofence-alert-save"_qs)->click();
    EXPECT_EQ(editor->findChild<QLabel *>(u"geofence-alert-emails-error"_qs)->text(),
              u"Enter valid email addresses.");

    // Recipients and clients come from pickers.
    auto *recipients = editor->findChild<QPushButton *>(u"geofence-alert-recipients"_qs);
    ASSERT_TRUE(
        awaitCondition([&] { return recipients->isVisible() && recipients->isEnabled(); }, kLimit));
    // The refused address is removed first, since the box is later compared with the picked
    // address alone.
    emails->clear();
    recipients->click();
    QWidget *picker = onTop(navigator, u"map-picker"_qs);
    ASSERT_TRUE(picker);
    for (QCheckBox *row : picker->findChildren<QCheckBox *>(u"map-picker-row"_qs)) {
        // Rows are chosen by their text, and the picks must come down to a single email address in
        // the box.
        if (row->text().contains(u"SMS available"))
            row->setChecked(true);
    }
    picker->findChild<QPushButton *>(u"map-picker-apply"_qs)->click();
    ASSERT_TRUE(
        awaitCondition([&] { return emails->toPlainText() == u"alex@corvessen.test"; }, 5s));
    auto *clients = editor->findChild<QPushButton *>(u"geofence-alert-clients"_qs);
    clients->click();
    picker = onTop(navigator, u"map-picker"_qs);
    ASSERT_TRUE(picker);
    const QList<QCheckBox *> rows = picker->findChildren<QCheckBox *>(u"map-picker-row"_qs);
    ASSERT_FALSE(rows.isEmpty());
    rows.first()->setChecked(true);
    // The id is read before Apply is pressed, because the rows belong to the picker, which closes
    // when the choice is applied.
    const QString clientId = rows.first()->property("choiceId").toString();
    picker->findChild<QPushButton *>(u"map-picker-apply"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return clients->text().startsWith(u"Clients (1)"); }, 5s));
    saveScreenshot(navigator, u"live-map-tools-alert-editor"_qs);

    editor->findChild<QPushButton *>(u"geofence-alert-save"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return navigator->routes().size() == 2; }, kLimit));
    const QJsonArray alerts = demo().state().feature<DemoMapToolsEdits>().alerts;
    ASSERT_EQ(alerts.size(), 2);
    const QJsonObject made = alerts.last().toObject();
    // Whole arrays are compared, so a left-over or doubled recipient or client would fail here
    // too.
    EXPECT_EQ(made.value(u"emails"_qs), QJsonArray {u"alex@corvessen.test"_qs});
    EXPECT_EQ(made.value(u"targets"_qs).toObject().value(u"clients"_qs), QJsonArray {clientId});
    ASSERT_TRUE(awaitCondition(
        [&] {
            return texts(list->findChildren<QLabel *>(u"geofence-alert-card-name"_qs))
                .contains(u"Night moves"_qs);
        },
        kLimit));
}

// Presses the same bucket twice, first with the platform failing and then with it working. The
// number of visible assets tells whether the fleet list was narrowed.
TEST_F(LiveMapToolsTest, aStatisticsBucketNarrowsTheFleetAndAFailedOneSaysSo)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    tools().open(MapTool::filters);
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    // The stats widget can still be null here, so it is tested before its inputs are read, and the
    // tiles count only once loading is over.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return panel->stats() && !panel->stats()->inputs().loading
                && panel->stats()->inputs().tiles.size() == 7;
        },
        kLimit));
    // The size of the unfiltered list, used both to choose a bucket and to show that a failure
    // leaves the list as it was.
    const qsizetype all = panel->visibleAssets().size();
    std::optional<MapFleetBucket> bucket;
    for (const MapFleetStatsTile &tile : panel->stats()->inputs().tiles) {
        for (const MapFleetBucket &candidate : tile.buckets.value_or(QList<MapFleetBucket>())) {
            // The map page offers these for opening.
            const bool offered = candidate.metric() == u"moving" || candidate.metric() == u"parked";
            // The count must lie strictly between zero and the whole fleet. With 10 assets, a
            // bucket of 10 would leave the list at the same length and prove nothing.
            if (tile.key == u"fleet_status" && offered && candidate.count() > 0
                && candidate.count() < all)
                bucket = candidate;
        }
    }
    ASSERT_TRUE(bucket);
    const QString key = u"map-fleet-bucket-fleet_status-"_qs + bucket->metric();

    // A failure names the bucket and changes nothing.
    demo().state().feature<DemoMapEndpoints>().failures.insert(u"/map-view/stats/bucket-ids/"_qs,
                                                               500);
    panel->stats()->findChild<QPushButton *>(key)->click();
    const QString message = u"Could not open "_qs + bucket->label() + u". Try again."_qs;
    ASSERT_TRUE(awaitCondition(
        [&] { return texts(panel->stats()->findChildren<QLabel *>()).contains(message); }, kLimit));
    EXPECT_TRUE(panel->statisticsMode());
    EXPECT_EQ(panel->visibleAssets().size(), all);

    demo().state().feature<DemoMapEndpoints>().failures.clear();
    // The panel's stats widget and the row are looked up anew on each poll instead of being kept
    // from the first press, and the row must be enabled or click() would do nothing.
    ASSERT_TRUE(awaitCondition(
        [&] {
            auto *row = panel->stats() ? panel->stats()->findChild<QPushButton *>(key) : nullptr;
            return row && row->isEnabled();
        },
        kLimit));
    panel->stats()->findChild<QPushButton *>(key)->click();
    ASSERT_TRUE(awaitCondition([&] { return !panel->statisticsMode(); }, kLimit));
    // The tile's number and the ids behind the bucket come by separate requests; here they must
    // agree.
    EXPECT_EQ(panel->visibleAssets().size(), bucket->count());
}

// One sheet is used for three searches in a row: an address with the provider failing, coordinates
// with it still failing, and the address again once it works.
TEST_F(LiveMapToolsTest, anAddressSearchFindsPlacesAndAFailureLeavesCoordinates)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    tools().open(MapTool::placeSearch);
    QWidget *sheet = onTop(navigator, u"map-place-search"_qs);
    ASSERT_TRUE(sheet);
    auto *query = sheet->findChild<QLineEdit *>(u"map-place-query"_qs);
    auto *find = sheet->findChild<CVButton *>(u"map-place-find"_qs);
    ASSERT_TRUE(find);
    auto *message = sheet->findChild<QLabel *>(u"map-place-message"_qs);

    // The provider fails: the sheet says so, and coordinates still go.
    demo().state().feature<DemoMapEndpoints>().failures.insert(DemoMapToolsEdits::kGeocoding, 503);
    query->setText(u"George Street"_qs);
    find->click();
    ASSERT_TRUE(
        awaitCondition([&] { return message->text() == MapPlaceSearch::kLoadFailed; }, kLimit));
    query->setText(u"-33.8688, 151.2093"_qs);
    // setText alone does not count as typing, so textEdited is emitted to make the sheet drop the
    // old failure message.
    Q_EMIT query->textEdited(query->text());
    EXPECT_TRUE(message->isHidden());
    // The geocoding failure is still in place, so the single result shows that coordinates are
    // handled without the provider.
    find->click();
    ASSERT_TRUE(awaitCondition(
        [&] { return sheet->findChildren<QPushButton *>(u"map-place-result"_qs).size() == 1; },
        kLimit));

    demo().state().feature<DemoMapEndpoints>().failures.clear();
    query->setText(u"George Street"_qs);
    Q_EMIT query->textEdited(query->text());
    find->click();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Three rows tell the address results from the single coordinate row left by the
            // search before. The first must also be visible, as it is about to be captured and
            // pressed.
            const QList<QPushButton *> rows
                = sheet->findChildren<QPushButton *>(u"map-place-result"_qs);
            return rows.size() == 3 && rows.first()->isVisible();
        },
        kLimit));
    saveScreenshot(navigator, u"live-map-tools-place-search"_qs);
    QPushButton *first = sheet->findChildren<QPushButton *>(u"map-place-result"_qs).first();
    EXPECT_TRUE(first->text().startsWith(u"1 George Street, Sydney"));
    EXPECT_TRUE(first->text().endsWith(u"-33.86120, 151.21010"));
    first->click();
    // A row's text joins address and coordinates, while the chosen place's label is the address
    // alone.
    ASSERT_TRUE(awaitCondition([&] { return tools().lastPlace().has_value(); }, kLimit));
    EXPECT_EQ(tools().lastPlace()->label, u"1 George Street, Sydney NSW 2000, Australia");
}

TEST_F(LiveMapToolsTest, aLayerShownFromItsSheetStaysShownWhenTheToolbarChangesAnother)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    MapOverlayLayersLoader &loader = screen->toolbar()->layers();
    // The sites layer has to start switched off, or the checks after the sheet opens would hold
    // without the sheet doing anything.
    EXPECT_FALSE(loader.layers().sites);
    tools().open(MapTool::sites);
    ASSERT_TRUE(onTop(navigator, u"map-customer-sites-sheet"_qs));
    // The sheet's load shows the layer through the layer switches.
    EXPECT_TRUE(loader.layers().sites);
    EXPECT_TRUE(tools().mapTools().showSites);
    EXPECT_TRUE(loader.loadedLayers().contains(u"sites"_qs));
    navigator->maybePop();
    ASSERT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }, 5s));

    // Another layer switched from the toolbar leaves the sites shown.
    const int siteLoads
        = demo().state().feature<DemoMapEndpoints>().requestCounts.value(DemoMapTools::kSites);
    // The settings are handed over as a whole, so the change starts from a copy of the current
    // ones: sites stays true in it and geofences alone is altered.
    MapLayerSettings settings = loader.layers();
    settings.geofences = true;
    loader._setLayers(settings);
    // The geofences must be on before the sites are checked; otherwise those checks could pass
    // before the change had taken effect.
    ASSERT_TRUE(awaitCondition([&] { return tools().mapTools().showGeofences; }, kLimit));
    EXPECT_TRUE(tools().mapTools().showSites);
    EXPECT_TRUE(screen->canvas().overlayLayers().inputs().sitesOn);
    EXPECT_EQ(demo().state().feature<DemoMapEndpoints>().requestCounts.value(DemoMapTools::kSites),
              siteLoads);
    // Switching the sites off through the sheet's switch is the same switch.
    tools().open(MapTool::sites);
    auto *visible = onTop<QCheckBox>(navigator, u"map-sites-visible"_qs);
    ASSERT_TRUE(visible);
    EXPECT_TRUE(visible->isChecked());
    // setChecked emits toggled when the state changes, so this works like a user's press. Both the
    // loader and the map tools must follow at once, as neither check waits.
    visible->setChecked(false);
    EXPECT_FALSE(loader.layers().sites);
    EXPECT_FALSE(tools().mapTools().showSites);
}
