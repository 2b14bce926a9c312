/*
 * Builds the dialog that lists the geofence alerts and offers to edit, delete or add one.
 * showMapAlertsEditor starts a load and opens the dialog without waiting for it, so the list may
 * first be drawn from whatever NativeMapTools already holds. The list comes from a callback that
 * reads the tools when it runs, while the buttons below the list follow the changed signal by
 * themselves. Handlers that run later hold the tools in a QPointer and test it, because the tools
 * can be destroyed while the dialog or a request is open.
 */
#include "app/map_tools/map_alerts_dialog.h"

#include "app/map_tools/map_alert_editor.h"
#include "app/map_tools/map_geofence_alert_form.h"
#include "app/map_tools/map_tools_dialog_frame.h"
#include "app/map_tools/native_map_tools.h"
#include "app/widgets/cv_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Alerts first, then the circles the editor offers to link.
QCoro::Task<> loadAlertsAndGeofences(QPointer<NativeMapTools> tools)
{
    // The QPointer is taken by value, so the coroutine keeps its own copy across the suspension
    // instead of a reference into a caller that has returned.
    if (!tools)
        co_return;
    co_await tools->loadNotifications();
    // Tested again because the tools may have gone while the alerts were loading.
    if (tools)
        co_await tools->loadGeofences(false);
}

// Builds one card from the alert as it was when the list was drawn; the click handlers keep their
// own copies of the alert and the assets. `tools` must be alive, since it is dereferenced at once;
// the list callback tests it first.
QWidget *alertCard(QWidget *holder, QPointer<NativeMapTools> tools,
                   const QList<LiveMapAsset> &assets, const QJsonObject &alert)
{
    const bool manage = tools->capable(kGeofenceManageRight);
    const bool busy = tools->busy();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("geofence-alert-card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(card);
    auto *name = new QLabel(mapText(alert.value(u"name")));
    name->setObjectName(QStringLiteral("geofence-alert-card-name"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(name);
    layout->addWidget(mapDialogNote(mapAlertZonesText(alert)));
    if (const std::optional<QString> recipients = mapAlertRecipientsText(alert))
        layout->addWidget(mapDialogNote(*recipients));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Without the manage right the same editor is opened, only under another label. Both variants
    // share one object name, so a lookup by name finds the button either way.
    auto *edit = manage ? mapDialogButton(QStringLiteral("Edit"), QStringLiteral("edit"),
                                          QStringLiteral("geofence-alert-edit"))
                        : mapDialogButton(QStringLiteral("Details"), QStringLiteral("info"),
                                          QStringLiteral("geofence-alert-edit"));
    // Read once, while the card is built: nothing here enables or disables a finished card.
    edit->setEnabled(!busy);
    // With `holder` as the context object the connection ends when it is destroyed, so the handler
    // cannot run with a dangling `holder`.
    QObject::connect(edit, &QPushButton::clicked, holder, [holder, tools, assets, alert] {
        if (tools)
            showMapAlertEditor(holder, *tools, assets, alert);
    });
    buttons->addWidget(edit);
    if (manage) {
        auto *remove = mapDialogButton(QStringLiteral("Delete"), QStringLiteral("delete"),
                                       QStringLiteral("geofence-alert-delete"));
        remove->setEnabled(!busy);
        QObject::connect(remove, &QPushButton::clicked, holder, [holder, tools, alert] {
            if (tools)
                mapDeleteAlert(holder, *tools, alert);
        });
        buttons->addWidget(remove);
    }
    layout->addLayout(buttons);
    return card;
}

QWidget *alertsDialog(QWidget *parent, QPointer<NativeMapTools> tools, QList<LiveMapAsset> assets)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("map-alerts-dialog"));
    frame->setMinimumWidth(460);
    auto *outer = new QVBoxLayout(frame);
    outer->addWidget(mapDialogHeader(QStringLiteral("Geofence alerts"), frame));
    auto *scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new MapToolsDialogBody(
        *tools,
        [tools, assets](QVBoxLayout *layout) {
            if (!tools)
                return;
            QWidget *holder = layout->parentWidget();
            // Progress, error and cards do not exclude each other: alerts that the tools still
            // hold stay listed during a reload or after a failure.
            if (tools->busy())
                layout->addWidget(mapDialogProgress());
            if (tools->error())
                layout->addWidget(mapErrorText(*tools->error()));
            // An empty list during a load does not yet mean that there are no alerts, so the note
            // waits until the tools are idle.
            if (!tools->busy() && tools->notifications().isEmpty())
                layout->addWidget(mapDialogNote(QStringLiteral("No geofence alerts found."),
                                                QStringLiteral("geofence-alert-empty")));
            for (const QJsonObject &alert : tools->notifications())
                layout->addWidget(alertCard(holder, tools, assets, alert));
            layout->addStretch();
        },
        scroll);
    body->setObjectName(QStringLiteral("geofence-alert-list"));
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *refresh = mapDialogButton(QStringLiteral("Refresh"), QStringLiteral("refresh"),
                                    QStringLiteral("geofence-alert-refresh"));
    QObject::connect(refresh, &QPushButton::clicked, frame,
                     [tools] { loadAlertsAndGeofences(tools); });
    actions->addWidget(refresh);
    // Stays null without the manage right, which is read once as the dialog is built; the `enable`
    // callback tests for it.
    QPushButton *create = nullptr;
    if (tools->capable(kGeofenceManageRight)) {
        create = mapDialogButton(QStringLiteral("New alert"), QStringLiteral("add"),
                                 QStringLiteral("geofence-alert-new"));
        QObject::connect(create, &QPushButton::clicked, frame, [body, tools, assets] {
            if (tools)
                showMapAlertEditor(body, *tools, assets, std::nullopt);
        });
        actions->addWidget(create);
    }
    outer->addLayout(actions);
    // These buttons lie outside the list's callback, so they have to follow the busy state
    // themselves.
    const auto enable = [tools, refresh, create] {
        if (!tools)
            return;
        refresh->setEnabled(!tools->busy());
        if (create)
            create->setEnabled(!tools->busy());
    };
    QObject::connect(tools, &NativeMapTools::changed, frame, enable);
    // The signal reports only later changes, and the load started before the dialog may already
    // have made the tools busy.
    enable();
    return frame;
}

} // namespace

QCoro::Task<> showMapAlertsEditor(QWidget *context, NativeMapTools &tools,
                                  QList<LiveMapAsset> assets)
{
    QPointer<NativeMapTools> owner(&tools);
    const CVBuilder build = [owner, assets](QWidget *parent) -> QWidget * {
        // The tools may be gone by the time the dialog is built; it then gets an empty widget.
        if (!owner)
            return new QWidget(parent);
        return alertsDialog(parent, owner, assets);
    };
    // The task is deliberately not awaited: a QCoro task starts at once and goes on without its
    // handle, so the dialog can open while the alerts load.
    loadAlertsAndGeofences(owner);
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
}

// The alert is taken by value because its id is read after the user has answered, when the card
// that passed it may no longer exist.
QCoro::Task<> mapDeleteAlert(QWidget *context, NativeMapTools &tools, QJsonObject alert)
{
    QPointer<NativeMapTools> owner(&tools);
    QCoro::Task<bool> ask = mapConfirmDelete(context, QStringLiteral("Delete geofence alert?"),
                                             mapAlertDeleteMessage(alert));
    const bool confirmed = co_await std::move(ask);
    // The tools can go while the question is open, so a yes is acted on only if they are still
    // there.
    if (confirmed && owner)
        co_await owner->deleteNotification(mapText(alert.value(u"id")));
}
