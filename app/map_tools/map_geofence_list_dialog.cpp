/*
 * Runs the geofence list dialog and the delete question as coroutines. showMapZones makes one
 * shared state, starts a load and waits for the dialog; "Show on map" and "Draw new geofence"
 * write into that state and then pop the dialog, and the coroutine reads the choice afterwards.
 * The list is built from the tools' current geofences and filled again when the search text
 * changes. The tools may go away while a dialog is open, so the callbacks hold them in a QPointer
 * and test it before use.
 */
#include "app/map_tools/map_geofence_list_dialog.h"

#include "app/map_tools/map_geofence_editor.h"
#include "app/map_tools/map_geofence_form.h"
#include "app/map_tools/map_tools_dialog_frame.h"
#include "app/map_tools/native_map_tools.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// Shared by the dialog's builder, list and buttons. The coroutine holds a reference as well, so
// the choice outlives the widgets that wrote it.
struct ZonesState
{
    QString query;
    MapZonesChoice choice;
};

QWidget *geofenceCard(QWidget *holder, QPointer<NativeMapTools> tools, const MapGeofence &geofence,
                      const std::optional<QString> &clientId, std::shared_ptr<ZonesState> state)
{
    // The right and the busy state are read once, so a card follows a change in them only when the
    // list is filled again. The caller has to make sure that tools is not null.
    const bool manage = tools->capable(kGeofenceManageRight);
    const bool busy = tools->busy();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("geofence-card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(card);
    auto *name = new QLabel(geofence.name);
    name->setObjectName(QStringLiteral("geofence-card-name"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(name);
    layout->addWidget(mapDialogNote(mapGeofenceSummary(geofence)));
    const QString client = mapText(geofence.raw.value(u"client_name"));
    if (!client.isEmpty())
        layout->addWidget(mapDialogNote(client));
    if (const std::optional<QString> watchers = mapGeofenceWatchers(geofence))
        layout->addWidget(mapDialogNote(*watchers));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *show = mapDialogButton(QStringLiteral("Show on map"), QStringLiteral("place"),
                                 QStringLiteral("geofence-show"));
    QObject::connect(show, &QPushButton::clicked, holder, [holder, state, geofence] {
        // The choice is stored before the pop, because showMapZones reads it once the dialog has
        // closed.
        state->choice.show = geofence;
        Navigator::of(holder)->maybePop(true);
    });
    buttons->addWidget(show);
    auto *edit = manage ? mapDialogButton(QStringLiteral("Edit"), QStringLiteral("edit"),
                                          QStringLiteral("geofence-edit"))
                        : mapDialogButton(QStringLiteral("Details"), QStringLiteral("info"),
                                          QStringLiteral("geofence-edit"));
    edit->setEnabled(!busy);
    // A QCoro task starts at once and runs on when its handle is dropped, so the editor needs no
    // owner here. The lambda has its own copy of the geofence and does not depend on the tools'
    // list staying as it was.
    QObject::connect(edit, &QPushButton::clicked, holder, [holder, tools, geofence, clientId] {
        if (tools)
            showMapGeofenceEditor(holder, *tools, geofence.centre, clientId, geofence.radius,
                                  geofence);
    });
    buttons->addWidget(edit);
    if (manage) {
        auto *remove = mapDialogButton(QStringLiteral("Delete"), QStringLiteral("delete"),
                                       QStringLiteral("geofence-delete"));
        remove->setEnabled(!busy);
        QObject::connect(remove, &QPushButton::clicked, holder, [holder, tools, geofence] {
            if (tools)
                mapDeleteGeofence(holder, *tools, geofence);
        });
        buttons->addWidget(remove);
    }
    layout->addLayout(buttons);
    return card;
}

void fillZones(QVBoxLayout *layout, QPointer<NativeMapTools> tools,
               const std::optional<QString> &clientId, std::shared_ptr<ZonesState> state)
{
    // This widget is the context of the cards' connections and the start for finding the
    // navigator, so the layout must already be set on a widget.
    QWidget *holder = layout->parentWidget();
    if (tools->busy())
        layout->addWidget(mapDialogProgress());
    if (tools->error())
        layout->addWidget(mapErrorText(*tools->error()));
    int shown = 0;
    for (const MapGeofence &geofence : tools->geofences()) {
        if (!mapGeofenceMatches(geofence, state->query))
            continue;
        layout->addWidget(geofenceCard(holder, tools, geofence, clientId, state));
        ++shown;
    }
    // Testing busy keeps the note away during a load, when an empty list proves nothing yet. The
    // note also appears when there are geofences but none matches the search.
    if (!tools->busy() && shown == 0)
        layout->addWidget(
            mapDialogNote(QStringLiteral("No geofences found."), QStringLiteral("geofence-empty")));
    layout->addStretch();
}

QWidget *zonesDialog(QWidget *parent, QPointer<NativeMapTools> tools,
                     std::optional<QString> clientId, std::shared_ptr<ZonesState> state)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("map-zones-dialog"));
    frame->setMinimumWidth(460);
    auto *outer = new QVBoxLayout(frame);
    outer->addWidget(mapDialogHeader(QStringLiteral("Geofences"), frame));
    // The search field sits outside the body that is refilled, so typing does not replace the
    // field being typed in.
    auto *search = new QLineEdit(frame);
    search->setObjectName(QStringLiteral("geofence-search"));
    search->setPlaceholderText(QStringLiteral("Search geofences"));
    search->addAction(cvIcon(QStringLiteral("search"), search->palette().text().color()),
                      QLineEdit::LeadingPosition);
    outer->addWidget(search);

    auto *scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new MapToolsDialogBody(
        *tools,
        [tools, clientId, state](QVBoxLayout *layout) {
            if (tools)
                fillZones(layout, tools, clientId, state);
        },
        scroll);
    body->setObjectName(QStringLiteral("geofence-list"));
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    QObject::connect(search, &QLineEdit::textChanged, body, [body, state](const QString &text) {
        state->query = text;
        body->refill();
    });

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *refresh = mapDialogButton(QStringLiteral("Refresh"), QStringLiteral("refresh"),
                                    QStringLiteral("geofence-refresh"));
    QObject::connect(refresh, &QPushButton::clicked, frame, [tools] {
        if (tools)
            tools->loadGeofences(false);
    });
    actions->addWidget(refresh);
    // Stays null without the right, which is why enable tests it below. The right is read once,
    // when the dialog is built.
    QPushButton *draw = nullptr;
    if (tools->capable(kGeofenceManageRight)) {
        draw = mapDialogButton(QStringLiteral("Draw new geofence"), QStringLiteral("add_location"),
                               QStringLiteral("geofence-draw"));
        QObject::connect(draw, &QPushButton::clicked, frame, [frame, state] {
            state->choice.draw = true;
            Navigator::of(frame)->maybePop(true);
        });
        actions->addWidget(draw);
    }
    outer->addLayout(actions);
    const auto enable = [tools, refresh, draw] {
        if (!tools)
            return;
        refresh->setEnabled(!tools->busy());
        if (draw)
            draw->setEnabled(!tools->busy());
    };
    // The frame is the context, so the connection ends with the frame that holds the buttons. The
    // direct call afterwards sets the first state without waiting for a signal.
    QObject::connect(tools, &NativeMapTools::changed, frame, enable);
    enable();
    return frame;
}

} // namespace

QCoro::Task<MapZonesChoice> showMapZones(QWidget *context, NativeMapTools &tools,
                                         std::optional<QString> clientId)
{
    auto state = std::make_shared<ZonesState>();
    QPointer<NativeMapTools> owner(&tools);
    const CVBuilder build = [owner, clientId, state](QWidget *parent) -> QWidget * {
        if (!owner)
            return new QWidget(parent);
        return zonesDialog(parent, owner, clientId, state);
    };
    // The layer's visibility is the screen's: the list only reads.
    tools.loadGeofences(false);
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    // The dialog's own result is ignored. Closing it without choosing leaves the defaults: no
    // drawing and nothing to show.
    MapZonesChoice choice = state->choice;
    co_return choice;
}

// The geofence is taken by value because the coroutine goes on after the click handler that called
// it has returned.
QCoro::Task<> mapDeleteGeofence(QWidget *context, NativeMapTools &tools, MapGeofence geofence)
{
    QPointer<NativeMapTools> owner(&tools);
    QCoro::Task<bool> ask = mapConfirmDelete(context, QStringLiteral("Delete geofence?"),
                                             mapGeofenceDeleteMessage(geofence));
    const bool confirmed = co_await std::move(ask);
    // The tools may have been destroyed during the wait, so only the QPointer is used from here
    // on, not the reference.
    if (confirmed && owner)
        co_await owner->deleteGeofence(geofence.id);
}
