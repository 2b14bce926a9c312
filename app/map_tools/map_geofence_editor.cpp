/*
 * Shows the form for one geofence and saves it through NativeMapTools. The widget works on its own
 * MapGeofenceForm: a choice of owner or client is written into it at once, while the text fields
 * are read only when Save runs. refresh follows the tools' changed signal and redraws owners,
 * progress, error and buttons without touching the typed text. _save checks the form, sends it and
 * on success pops the dialog with true, which showMapGeofenceEditor hands to its caller.
 */
#include "app/map_tools/map_geofence_editor.h"

#include "app/map_tools/map_tools_dialog_frame.h"
#include "app/map_tools/native_map_tools.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// No error both clears and hides the label, so an old message cannot linger.
void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

// The alerts of the scope by id, the owning alert kept when it is not among
// them.
MapChoices alertChoices(const NativeMapTools &tools, const std::optional<QString> &owner)
{
    MapChoices alerts;
    for (const QJsonObject &alert : tools.notifications())
        alerts.append({mapText(alert.value(u"id")), mapText(alert.value(u"name"))});
    if (owner && std::none_of(alerts.cbegin(), alerts.cend(), [&owner](const auto &alert) {
            return alert.first == *owner;
        }))
        alerts.append({*owner, QStringLiteral("Alert ") + *owner});
    return alerts;
}

// The form's client stays in the list even when the clients data lacks it, for instance because
// that data has not loaded: id 7 then shows as "Client 7". Otherwise fillOwners would find no
// entry to select for it.
MapChoices clientChoices(const NativeMapTools &tools, const std::optional<QString> &client)
{
    MapChoices clients = tools.otherDataChoices(QStringLiteral("clients"));
    if (client && std::none_of(clients.cbegin(), clients.cend(), [&client](const auto &entry) {
            return entry.first == *client;
        }))
        clients.append({*client, QStringLiteral("Client ") + *client});
    return clients;
}

QString labelOf(const MapChoices &choices, const QString &id)
{
    for (const auto &[key, label] : choices) {
        if (key == id)
            return label;
    }
    return id;
}

} // namespace

MapGeofenceEditor::MapGeofenceEditor(NativeMapTools &tools, MapGeofenceForm form, QWidget *parent)
    : QWidget(parent)
    , m_tools(&tools)
    , m_form(std::move(form))
{
    setObjectName(QStringLiteral("map-geofence-editor"));
    auto *outer = new QVBoxLayout(this);
    const QString title = !m_form.zone ? QStringLiteral("New geofence")
        : canManage()                  ? QStringLiteral("Edit geofence")
                                       : QStringLiteral("Geofence details");
    outer->addWidget(mapDialogHeader(title, this));

    MapEditorForm frame = mapEditorForm(this);
    QVBoxLayout *layout = frame.layout;
    QWidget *content = layout->parentWidget();
    if (!canManage())
        layout->addWidget(mapDialogNote(
            QStringLiteral("You have view access. An editor can change this geofence.")));
    m_name = addField(layout, QStringLiteral("geofence-name"), QStringLiteral("Geofence name"),
                      m_form.name);
    m_name.edit->setMaxLength(150);
    m_radius
        = addField(layout, QStringLiteral("geofence-radius"), QStringLiteral("Radius (metres)"),
                   m_form.radius, QStringLiteral("1 to 500,000 metres"));
    m_radius.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_latitude = addField(layout, QStringLiteral("geofence-latitude"),
                          QStringLiteral("Centre latitude"), m_form.latitude);
    m_longitude = addField(layout, QStringLiteral("geofence-longitude"),
                           QStringLiteral("Centre longitude"), m_form.longitude);
    for (const Field &field : {m_latitude, m_longitude})
        field.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    // An owner can be chosen only while creating a geofence with the manage right; in the other
    // cases a note tells the ownership. The owner and client widgets are therefore made together
    // or not at all, and later code tests m_owner for the combo boxes and m_ownership for the
    // note.
    if (!m_form.zone && canManage()) {
        layout->addWidget(new QLabel(QStringLiteral("Belongs to")));
        m_owner = new QComboBox(content);
        m_owner->setObjectName(QStringLiteral("geofence-owner"));
        m_owner->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        layout->addWidget(m_owner);
        m_clientLabel = new QLabel(QStringLiteral("Client"), content);
        layout->addWidget(m_clientLabel);
        m_client = new QComboBox(content);
        m_client->setObjectName(QStringLiteral("geofence-client"));
        m_client->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        layout->addWidget(m_client);
        m_clientError = mapErrorText(QString(), QStringLiteral("geofence-client-error"));
        layout->addWidget(m_clientError);
        // QComboBox emits activated only for a user's choice, so the refilling in fillOwners does
        // not come back through this handler.
        connect(m_owner, &QComboBox::activated, this, [this](int index) {
            const QString id = m_owner->itemData(index).toString();
            // The standalone entry carries an empty id, which stands for no owning alert. The
            // client chosen before stays in the form, so it shows again when the user returns to
            // standalone.
            m_form.notificationId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
            refresh();
        });
        connect(m_client, &QComboBox::activated, this, [this](int index) {
            m_form.clientId = m_client->itemData(index).toString();
            m_clientError->hide();
            refresh();
        });
    } else {
        m_ownership = mapDialogNote(QString(), QStringLiteral("geofence-ownership"));
        layout->addWidget(m_ownership);
    }
    finishMapEditorForm(frame, outer, canManage(), QStringLiteral("Save geofence"),
                        QStringLiteral("geofence"));
    m_progress = frame.progress;
    m_error = frame.error;
    m_cancel = frame.cancel;
    m_saveButton = frame.save;
    // There may be no save button, so it is tested here and in refresh; the other widgets taken
    // from the frame are used untested.
    if (m_saveButton) {
        m_saveButton->setDefault(true);
        connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    }

    // Connected only after the widget pointers are set, because refresh uses m_progress, m_error
    // and m_cancel untested and the load below may emit changed() at once.
    connect(&tools, &NativeMapTools::changed, this, &MapGeofenceEditor::refresh);
    // The owners come with the alerts; the editor asks for them only when
    // the scope's document has not come yet.
    if (canManage() && !tools.otherData())
        tools.loadNotifications();
    // Fills the owners and the states even when no load was started and no signal comes.
    refresh();
}

// Asked anew at each call, and false once the tools are gone. The layout, the title and the
// read-only state of the fields keep the answer they got at construction.
bool MapGeofenceEditor::canManage() const
{
    return m_tools && m_tools->capable(kGeofenceManageRight);
}

MapGeofenceEditor::Field MapGeofenceEditor::addField(QVBoxLayout *layout, const QString &key,
                                                     const QString &label, const QString &text,
                                                     const QString &help)
{
    layout->addWidget(new QLabel(label));
    Field field;
    field.edit = new QLineEdit(text);
    field.edit->setObjectName(key);
    field.edit->setReadOnly(!canManage());
    // The help appears twice because a placeholder disappears as soon as the field has text.
    if (!help.isEmpty())
        field.edit->setPlaceholderText(help);
    layout->addWidget(field.edit);
    if (!help.isEmpty())
        layout->addWidget(mapDialogNote(help));
    // The label's object name derives from the field's: "geofence-radius" gets
    // "geofence-radius-error".
    field.error = mapErrorText(QString(), key + QStringLiteral("-error"));
    field.error->hide();
    // A field's complaint goes once the user changes it; Save checks again.
    connect(field.edit, &QLineEdit::textEdited, field.error, &QWidget::hide);
    layout->addWidget(field.error);
    return field;
}

// Refills both combo boxes from the tools and restores the selection by id, since a load can
// change the number and order of the entries and an old index could then point to another one.
void MapGeofenceEditor::fillOwners()
{
    if (!m_owner || !m_tools)
        return;
    const MapChoices alerts = alertChoices(*m_tools, m_form.notificationId);
    m_owner->clear();
    m_owner->addItem(QStringLiteral("Standalone geofence"), QString());
    for (const auto &[id, name] : alerts)
        m_owner->addItem(name, id);
    // Index 0 is the standalone entry; std::max also turns the -1 of an unsuccessful search into
    // it.
    m_owner->setCurrentIndex(
        m_form.notificationId ? std::max(0, m_owner->findData(*m_form.notificationId)) : 0);
    const MapChoices clients = clientChoices(*m_tools, m_form.clientId);
    m_client->clear();
    for (const auto &[id, name] : clients)
        m_client->addItem(name, id);
    // Adding the first item to an empty combo box selects it. Without the explicit -1 the first
    // client would look chosen while the form has none.
    m_client->setCurrentIndex(m_form.clientId ? m_client->findData(*m_form.clientId) : -1);
    // An alert's circle belongs to the alert's client.
    m_client->setVisible(!m_form.notificationId);
    m_clientLabel->setVisible(!m_form.notificationId);
    if (m_form.notificationId)
        m_clientError->hide();
}

void MapGeofenceEditor::refresh()
{
    if (!m_tools)
        return;
    fillOwners();
    if (m_ownership) {
        const MapChoices alerts = alertChoices(*m_tools, m_form.notificationId);
        QString text = m_form.notificationId
            ? QStringLiteral("Owned by ") + labelOf(alerts, *m_form.notificationId)
            : QStringLiteral("Standalone geofence");
        if (m_form.clientId)
            text += u'\n' + labelOf(clientChoices(*m_tools, m_form.clientId), *m_form.clientId);
        m_ownership->setText(text);
    }
    // Work of the tools, such as loading alerts, blocks only Save. A save of this editor also
    // blocks Cancel and the owner and client boxes, so the choices stay as they were sent.
    const bool busy = m_tools->busy();
    m_progress->setVisible(busy || m_saving);
    showError(m_error, m_tools->error());
    m_cancel->setEnabled(!m_saving);
    if (m_saveButton)
        m_saveButton->setEnabled(!m_saving && !busy);
    if (m_owner) {
        m_owner->setEnabled(!m_saving);
        m_client->setEnabled(!m_saving);
    }
}

// Until this runs, the form's texts may lag behind the screen. Owner and client are not read here,
// as their handlers have already stored them.
void MapGeofenceEditor::readFields()
{
    m_form.name = m_name.edit->text();
    m_form.radius = m_radius.edit->text();
    m_form.latitude = m_latitude.edit->text();
    m_form.longitude = m_longitude.edit->text();
}

// Fields without an error are set too, which removes complaints left from an earlier attempt.
void MapGeofenceEditor::showErrors(const MapGeofenceForm::Errors &errors)
{
    showError(m_name.error, errors.name);
    showError(m_radius.error, errors.radius);
    showError(m_latitude.error, errors.latitude);
    showError(m_longitude.error, errors.longitude);
    if (m_clientError)
        showError(m_clientError, errors.client);
}

QCoro::Task<> MapGeofenceEditor::_save()
{
    // Keeps a second call from sending the geofence again while the first one is suspended.
    if (m_saving || !m_tools || m_tools->busy())
        co_return;
    readFields();
    const MapGeofenceForm::Errors errors = m_form.check(canManage());
    showErrors(errors);
    if (errors.any())
        co_return;
    // Set before refresh, which reads it to disable the buttons and show the progress.
    m_saving = true;
    refresh();
    // Body and id are locals of the coroutine, so the request does not depend on the editor's
    // form. The id is given only for an existing zone.
    const QJsonObject body = m_form.body();
    const std::optional<QString> id
        = m_form.zone ? std::optional<QString>(m_form.zone->id) : std::nullopt;
    // The editor may be destroyed while the save is awaited. `self` tells whether its members can
    // still be used, and the local `tools` does not go away with it.
    QPointer<MapGeofenceEditor> self(this);
    QPointer<NativeMapTools> tools = m_tools;
    const bool saved = co_await tools->saveGeofence(body, id);
    if (!self)
        co_return;
    m_saving = false;
    // Runs for a failed save as well: the dialog then stays open with the typed text, the buttons
    // come back and an error held by the tools is shown.
    refresh();
    if (saved)
        Navigator::of(this)->maybePop(true);
}

QCoro::Task<bool> showMapGeofenceEditor(QWidget *context, NativeMapTools &tools, LatLng centre,
                                        std::optional<QString> clientId, double radiusMetres,
                                        std::optional<MapGeofence> zone)
{
    const MapGeofenceForm form
        = MapGeofenceForm::start(centre, std::move(clientId), radiusMetres, std::move(zone));
    QPointer<NativeMapTools> owner(&tools);
    // The builder holds a copy of the form, so the editor changes its own values and not those of
    // the caller.
    const CVBuilder build = [owner, form](QWidget *parent) -> QWidget * {
        if (!owner)
            return new QWidget(parent);
        return new MapGeofenceEditor(*owner, form, parent);
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant result = co_await std::move(dialog);
    // The editor pops with true after a save; an invalid QVariant, as from a dialog that ends
    // without a result, converts to false.
    co_return result.toBool();
}
