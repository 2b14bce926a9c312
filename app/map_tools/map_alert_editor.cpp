/*
 * Builds and runs the form for one geofence alert. Edits to targets and zones go straight into the
 * form object, while the name and the addresses stay in their text widgets until a save or the
 * recipient picker copies them over. A single refresh derives field texts, enabled states,
 * progress and error from the form and the shared tools object, and runs again whenever the tools
 * report a change. Picking and saving are coroutines, so each holds a guarded pointer to the
 * editor and checks it after waiting before it touches a member.
 */
#include "app/map_tools/map_alert_editor.h"

#include "app/map_tools/map_multi_choice_picker.h"
#include "app/map_tools/map_tools_dialog_frame.h"
#include "app/map_tools/native_map_tools.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lies outside the valid positions of the kinds list, so one integer can name either a target kind
// or the linked zones.
constexpr int kZones = -1;
// Text and visibility move together: no error empties the label and hides it, so it leaves no gap
// in the layout.
void setError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

// Changes the first letter only, so "assets" becomes "Assets"; an empty string stays empty.
QString capitalised(const QString &kind)
{
    return kind.left(1).toUpper() + kind.mid(1);
}

} // namespace

// The form is filled from the alert in the initialiser list because the widgets below take their
// starting text from it.
MapAlertEditor::MapAlertEditor(NativeMapTools &tools, QList<LiveMapAsset> assets,
                               std::optional<QJsonObject> alert, QWidget *parent)
    : QWidget(parent)
    , m_tools(&tools)
    , m_assets(std::move(assets))
    , m_form(MapGeofenceAlertForm::start(alert))
{
    setObjectName(QStringLiteral("map-alert-editor"));
    auto *outer = new QVBoxLayout(this);
    const QString title = !alert ? QStringLiteral("New geofence alert")
        : canManage()            ? QStringLiteral("Edit geofence alert")
                                 : QStringLiteral("Geofence alert details");
    outer->addWidget(mapDialogHeader(title, this));

    MapEditorForm frame = mapEditorForm(this);
    QVBoxLayout *layout = frame.layout;
    QWidget *content = layout->parentWidget();
    layout->addWidget(new QLabel(QStringLiteral("Alert name")));
    m_name = new QLineEdit(m_form.name, content);
    m_name->setObjectName(QStringLiteral("geofence-alert-name"));
    m_name->setMaxLength(100);
    m_name->setReadOnly(!canManage());
    layout->addWidget(m_name);
    m_nameError = mapErrorText(QString(), QStringLiteral("geofence-alert-name-error"));
    m_nameError->hide();
    // This signal comes from the user's typing, not from setText, so the message goes away as soon
    // as the name is edited.
    connect(m_name, &QLineEdit::textEdited, m_nameError, &QWidget::hide);
    layout->addWidget(m_nameError);

    auto *applyTo = new QLabel(QStringLiteral("Apply to"), content);
    applyTo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(applyTo);
    layout->addWidget(mapDialogNote(
        QStringLiteral("Choose clients, customers, sites or individual assets. Previously "
                       "selected items remain selected when filters hide them.")));
    // The order matters: refresh finds the kind of a field by its position in this list, so the
    // kinds go in first and the zones field last.
    for (int index = 0; index < MapGeofenceAlertForm::kKinds.size(); ++index)
        m_fields.append(selectionField(layout, index,
                                       QStringLiteral("geofence-alert-")
                                           + MapGeofenceAlertForm::kKinds.at(index)));
    m_fields.append(selectionField(layout, kZones, QStringLiteral("geofence-alert-zones")));
    layout->addWidget(mapDialogNote(
        QStringLiteral("Existing circles owned by this alert stay attached. Linked standalone "
                       "circles are shared and keep their own ownership.")));

    layout->addWidget(new QLabel(QStringLiteral("Recipient email addresses")));
    m_emails = new QPlainTextEdit(m_form.emails, content);
    m_emails->setObjectName(QStringLiteral("geofence-alert-emails"));
    m_emails->setReadOnly(!canManage());
    m_emails->setMaximumHeight(4 * m_emails->fontMetrics().lineSpacing() + 12);
    layout->addWidget(m_emails);
    layout->addWidget(mapDialogNote(QStringLiteral(
        "Separate addresses with commas. SMS uses the phone number on a selected user\u2019s "
        "account.")));
    m_emailsError = mapErrorText(QString(), QStringLiteral("geofence-alert-emails-error"));
    m_emailsError->hide();
    // Unlike textEdited on the name, this also fires when the recipient picker replaces the text,
    // which clears an old address error too.
    connect(m_emails, &QPlainTextEdit::textChanged, m_emailsError, &QWidget::hide);
    layout->addWidget(m_emailsError);
    // Without the right to manage, the button is never made and its pointer stays null, which
    // refresh has to allow for.
    if (canManage()) {
        m_recipients
            = mapDialogButton(QStringLiteral("Choose recipients"), QStringLiteral("people"),
                              QStringLiteral("geofence-alert-recipients"));
        connect(m_recipients, &QPushButton::clicked, this, [this] { _chooseRecipients(); });
        layout->addWidget(m_recipients, 0, Qt::AlignLeft);
    }
    finishMapEditorForm(frame, outer, canManage(), QStringLiteral("Save alert"),
                        QStringLiteral("geofence-alert"));
    m_progress = frame.progress;
    m_error = frame.error;
    m_cancel = frame.cancel;
    m_saveButton = frame.save;
    // The save button can be null, so it is tested here and again in refresh.
    if (m_saveButton) {
        connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    }
    connect(&tools, &NativeMapTools::changed, this, &MapAlertEditor::refresh);
    // Has to come last, since refresh uses the progress, error and cancel widgets without a null
    // check.
    refresh();
}

bool MapAlertEditor::canManage() const
{
    // Asks the tools afresh on each call, and answers false once they have been destroyed.
    return m_tools && m_tools->capable(kGeofenceManageRight);
}

QPushButton *MapAlertEditor::selectionField(QVBoxLayout *layout, int index, const QString &key)
{
    auto *field = new QPushButton;
    field->setObjectName(key);
    field->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
    // The index is captured by value, so each button keeps its own kind after the loop that made
    // it has ended.
    connect(field, &QPushButton::clicked, this, [this, index] { _pick(index); });
    layout->addWidget(field);
    return field;
}

// Gives the choices for one field, each an id paired with the text to show. The list is empty when
// the tools are gone or the other data is not there yet.
MapChoices MapAlertEditor::optionsOf(int index) const
{
    MapChoices options;
    if (!m_tools)
        return options;
    if (index == kZones) {
        for (const MapGeofence &geofence : m_tools->geofences()) {
            // Circles that belong to an alert are left out; only standalone ones can be linked.
            if (geofence.standalone())
                options.append({geofence.id, geofence.name});
        }
        return options;
    }
    const QString kind = MapGeofenceAlertForm::kKinds.at(index);
    if (kind != u"assets")
        return m_tools->otherData() ? m_tools->otherDataChoices(kind) : options;
    // The reference is preferred as the label: an asset with reference "V12" and name "Van" shows
    // as "V12", and one without a reference shows as "Van".
    for (const LiveMapAsset &asset : m_assets)
        options.append(
            {asset.id(), asset.reference().isEmpty() ? asset.name() : asset.reference()});
    return options;
}

// Returns a reference into the form, so assigning to the result changes what will be saved. The
// index must be kZones or a valid position in the kinds list.
QStringList &MapAlertEditor::selectionOf(int index)
{
    return index == kZones ? m_form.zones : m_form.targets[index];
}

void MapAlertEditor::refresh()
{
    if (!m_tools)
        return;
    const bool busy = m_tools->busy();
    for (int field = 0; field < m_fields.size(); ++field) {
        // With four kinds, positions 0 to 3 stand for themselves and position 4 becomes kZones.
        const int index = field < MapGeofenceAlertForm::kKinds.size() ? field : kZones;
        const QStringList &chosen = selectionOf(index);
        const QString label = index == kZones ? QStringLiteral("Linked standalone geofences")
                                              : capitalised(MapGeofenceAlertForm::kKinds.at(index));
        // An empty selection shows the count alone, as in "Assets (0)"; otherwise a second line
        // lists the chosen labels.
        QString text = label + QStringLiteral(" (") + QString::number(chosen.size()) + u')';
        if (!chosen.isEmpty())
            text += u'\n' + mapChosenLabels(optionsOf(index), chosen).join(QStringLiteral(", "));
        m_fields[field]->setText(text);
        m_fields[field]->setEnabled(canManage() && !m_saving && !busy);
    }
    if (m_recipients) {
        m_recipients->setVisible(!m_tools->recipients().isEmpty());
        m_recipients->setEnabled(!m_saving && !busy);
    }
    m_progress->setVisible(busy || m_saving);
    setError(m_error, m_tools->error());
    // Cancel is blocked only by this editor's own save, not by other work that keeps the tools
    // busy.
    m_cancel->setEnabled(!m_saving);
    if (m_saveButton)
        m_saveButton->setEnabled(!m_saving && !busy);
}

QCoro::Task<> MapAlertEditor::_pick(int index)
{
    const QString title = index == kZones
        ? QStringLiteral("Select geofences")
        : QStringLiteral("Select ") + MapGeofenceAlertForm::kKinds.at(index);
    QPointer<MapAlertEditor> self(this);
    QCoro::Task<std::optional<QStringList>> pick
        = mapPickMultiple(this, title, selectionOf(index), optionsOf(index));
    const std::optional<QStringList> chosen = co_await std::move(pick);
    // No value leaves the selection as it was, whereas an empty list would replace it and clear
    // the field.
    if (!self || !chosen)
        co_return;
    selectionOf(index) = *chosen;
    refresh();
}

QCoro::Task<> MapAlertEditor::_chooseRecipients()
{
    if (!m_tools)
        co_return;
    // Takes over what has been typed so far, so the picker starts from the current addresses and
    // not from those of the last save.
    m_form.emails = m_emails->toPlainText();
    QPointer<MapAlertEditor> self(this);
    QCoro::Task<std::optional<QStringList>> pick
        = mapPickMultiple(this, QStringLiteral("Select recipients"), m_form.recipientEmails(),
                          mapRecipientChoices(m_tools->recipients()));
    const std::optional<QStringList> chosen = co_await std::move(pick);
    if (!self || !chosen)
        co_return;
    // The picked list replaces the whole text, joined in the comma-separated form that the field's
    // note asks for.
    m_form.emails = chosen->join(QStringLiteral(", "));
    m_emails->setPlainText(m_form.emails);
}

QCoro::Task<> MapAlertEditor::_save()
{
    if (m_saving || !m_tools || m_tools->busy())
        co_return;
    m_form.name = m_name->text();
    m_form.emails = m_emails->toPlainText();
    // Both messages are set before returning, so two bad fields are reported at once and a
    // corrected one loses its old message.
    const MapGeofenceAlertForm::Errors errors = m_form.check();
    setError(m_nameError, errors.name);
    setError(m_emailsError, errors.emails);
    if (errors.any())
        co_return;
    // Set before the wait, so a second press during the save returns at the guard above; the
    // refresh then disables the controls.
    m_saving = true;
    refresh();
    // The body and the id are taken before the wait, so the request does not depend on the editor
    // staying alive.
    const QJsonObject body = m_form.body();
    const std::optional<QString> id = m_form.id;
    QPointer<MapAlertEditor> self(this);
    QPointer<NativeMapTools> tools = m_tools;
    const bool saved = co_await tools->saveNotification(body, id);
    if (!self)
        co_return;
    // Cleared before the refresh, which would otherwise leave the controls disabled after a failed
    // save.
    m_saving = false;
    refresh();
    // The true passed here becomes the dialog's result. After a failure nothing is popped, and the
    // user's entries stay in place.
    if (saved)
        Navigator::of(this)->maybePop(true);
}

QCoro::Task<bool> showMapAlertEditor(QWidget *context, NativeMapTools &tools,
                                     QList<LiveMapAsset> assets, std::optional<QJsonObject> alert)
{
    QPointer<NativeMapTools> owner(&tools);
    const CVBuilder build = [owner, assets, alert](QWidget *parent) -> QWidget * {
        // The builder must return a widget, so an empty one stands in when the tools were
        // destroyed before it ran.
        if (!owner)
            return new QWidget(parent);
        return new MapAlertEditor(*owner, assets, alert, parent);
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant result = co_await std::move(dialog);
    // A dialog closed without a result yields an invalid variant, which converts to false and so
    // reads as not saved.
    co_return result.toBool();
}
