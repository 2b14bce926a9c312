/*
 * Shows one asset's draft as a form and passes the user's edits to AssetControlEditorModel, which
 * holds the draft. Edits go to the model, its changed signal leads to refresh(), and refresh()
 * picks the page and brings the widgets in line with the model. The form is built anew when the
 * data's revision changes and is otherwise updated in place. Leaving with unsaved edits goes
 * through _confirmDiscard, which the buttons, Escape, a reload and the tab's close guard share.
 * The coroutines are static and take a QPointer, because the editor can be destroyed while a
 * question or picker is open.
 */
#include "app/asset_control/views/asset_control_editor.h"

#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/views/asset_control_category_picker.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

using namespace AssetControlStyle;

// Maps the draft's field names to the text shown for them.
const QList<QPair<QString, QString>> kLabels {
    {QStringLiteral("installed"), QStringLiteral("Tracker installed")},
    {QStringLiteral("mobility"), QStringLiteral("Mobility")},
    {QStringLiteral("api_hour_meter"), QStringLiteral("API hour meter")},
    {QStringLiteral("meter_source"), QStringLiteral("Odometer source")},
    {QStringLiteral("hour_source"), QStringLiteral("Hour meter source")},
    {QStringLiteral("driver_id_peripheral"), QStringLiteral("Driver ID peripheral")},
    {QStringLiteral("use_server_time"), QStringLiteral("Use server time")},
    {QStringLiteral("pre_start_system_status"), QStringLiteral("Pre-start mode")},
};
// The fields of the Configuration section, in the order of their rows. pre_start_system_status has
// a label above but is left out here, since buildForm gives it a section of its own.
const QStringList kConfiguration {
    QStringLiteral("installed"),       QStringLiteral("mobility"),
    QStringLiteral("api_hour_meter"),  QStringLiteral("meter_source"),
    QStringLiteral("hour_source"),     QStringLiteral("driver_id_peripheral"),
    QStringLiteral("use_server_time"),
};

// A field without an entry is shown under its own name: "mobility" gives "Mobility", while an
// unlisted "foo" gives "foo".
QString labelOf(const QString &field)
{
    for (const auto &[name, label] : kLabels) {
        if (name == field)
            return label;
    }
    return field;
}

// Starts hidden, so it takes no room in the layout until showError has something to say.
QLabel *errorLine(QWidget *parent)
{
    QLabel *line = label(QString(), parent, 12);
    line->setStyleSheet(QStringLiteral("color: #C0392B;"));
    line->hide();
    return line;
}

// An empty optional clears and hides the line; a message fills and shows it.
void showError(QLabel *line, const std::optional<QString> &error)
{
    line->setText(error.value_or(QString()));
    line->setVisible(error.has_value());
}

// The editor's dialogs ask this the way the platform's pages ask it.
const AssetControlDiscardQuestion kDiscardAssetChanges {
    QStringLiteral("Discard unsaved changes?"),
    QStringLiteral("Your asset changes have not been saved."),
    QStringLiteral("Discard changes"),
    QStringLiteral("asset-editor-keep-editing"),
    QStringLiteral("asset-editor-discard"),
};

} // namespace

// Builds the fixed parts once: header, four stacked pages and footer. The form itself has to wait
// for buildForm, as its fields depend on the loaded data.
AssetControlEditor::AssetControlEditor(NativeAssetControlApi *client,
                                       std::optional<QString> assetId,
                                       std::optional<QString> siteId,
                                       AssetControlEditorVisibilityNotifier *visibility,
                                       AssetControlEditorModel::SessionError onSessionError,
                                       NativeWorkspaceTabScope *tabScope, QWidget *parent)
    : AssetControlDialogFrame(QStringLiteral("asset-editor"), {820, 860}, {560, 480}, tabScope,
                              parent)
    , m_model(new AssetControlEditorModel(client, std::move(assetId), std::move(siteId), visibility,
                                          std::move(onSessionError), this))
{
    QVBoxLayout *layout = m_frame;

    auto *header = new QHBoxLayout;
    m_closeButton = _closeButton(QStringLiteral("asset-editor-close"), QStringLiteral("Cancel"));
    m_closeButton->setAccessibleName(QStringLiteral("Cancel"));
    m_title
        = label(m_model->creating() ? QStringLiteral("New asset") : QStringLiteral("Edit asset"),
                this, 18, true);
    header->addWidget(m_closeButton);
    header->addWidget(m_title, 1);
    layout->addLayout(header);

    // refresh() selects the pages by number, so the order in which they are added below matters: 0
    // locked, 1 loading, 2 unavailable, 3 form. A page inserted between them would shift the
    // numbers.
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    auto *locked = new QWidget(m_body);
    auto *lockedLayout = new QVBoxLayout(locked);
    lockedLayout->addStretch(1);
    lockedLayout->addWidget(label(QStringLiteral("🔒"), locked, 28), 0, Qt::AlignHCenter);
    m_lockedText = label(QString(), locked);
    m_lockedText->setObjectName(QStringLiteral("asset-editor-locked"));
    m_lockedText->setAlignment(Qt::AlignHCenter);
    lockedLayout->addWidget(m_lockedText);
    lockedLayout->addWidget(spinner(locked), 0, Qt::AlignHCenter);
    m_lockedRetry
        = button(QStringLiteral("Try again"), QStringLiteral("asset-editor-reveal"), locked);
    lockedLayout->addWidget(m_lockedRetry, 0, Qt::AlignHCenter);
    lockedLayout->addStretch(1);
    m_body->addWidget(locked);

    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(spinner(loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto *unavailable = new QWidget(m_body);
    auto *unavailableLayout = new QVBoxLayout(unavailable);
    unavailableLayout->addStretch(1);
    m_unavailableText = label(QString(), unavailable);
    m_unavailableText->setObjectName(QStringLiteral("asset-editor-unavailable"));
    m_unavailableText->setAlignment(Qt::AlignHCenter);
    unavailableLayout->addWidget(m_unavailableText);
    QPushButton *loadAgain
        = button(QStringLiteral("Try again"), QStringLiteral("asset-editor-load"), unavailable);
    unavailableLayout->addWidget(loadAgain, 0, Qt::AlignHCenter);
    unavailableLayout->addStretch(1);
    m_body->addWidget(unavailable);

    m_formHolder = _addScrollPage(m_body);
    // The holder gets its layout once here; buildForm adds a new form to it through layout() and
    // relies on it being there.
    new QVBoxLayout(m_formHolder);

    std::tie(m_cancel, m_save)
        = _addFooter(QStringLiteral("asset-editor-cancel"), QStringLiteral("asset-editor-save"));
    m_save->setDefault(true);

    // The handlers below that start a coroutine capture this pointer, so that the coroutine can
    // tell when the editor has gone.
    QPointer<AssetControlEditor> self(this);
    connect(m_closeButton, &QPushButton::clicked, this, [self] { _close(self); });
    connect(m_cancel, &QPushButton::clicked, this, [self] { _close(self); });
    connect(m_lockedRetry, &QPushButton::clicked, this, [this] { m_model->reveal(); });
    connect(loadAgain, &QPushButton::clicked, this, [this] { m_model->load(); });
    connect(m_save, &QPushButton::clicked, this, [this] { trySave(); });
    connect(m_model, &AssetControlEditorModel::changed, this, [this] { refresh(); });
    connect(m_model, &AssetControlEditorModel::finished, this,
            [this](std::optional<QString> savedId) {
                // Without a saved id the route pops with an invalid QVariant, which
                // showAssetControlEditor turns back into an empty optional.
                _popLater(savedId ? QVariant(*savedId) : QVariant());
            });
    connect(m_model, &AssetControlEditorModel::forcedClose, this, [this] { _removeRoutes(); });

    // The guard is handed to the tab scope, so it holds a QPointer; with the editor gone,
    // _confirmDiscard answers false.
    _guardTabClose([self]() { return _confirmDiscard(self); });
    // Drawn once before the load starts, so that a page and the button texts are in place without
    // waiting for a changed signal.
    refresh();
    m_model->load();
}

// The public way to the same question the tab's guard asks. Passing `this` makes a QPointer, so
// the shared coroutine can notice if the editor is destroyed.
QCoro::Task<bool> AssetControlEditor::confirmDiscard()
{
    const bool discard = co_await _confirmDiscard(this);
    co_return discard;
}

// Answers whether the editor may drop its draft. It is false without asking while a save runs,
// true without asking when nothing is unsaved, and otherwise what the user chose.
QCoro::Task<bool> AssetControlEditor::_confirmDiscard(QPointer<AssetControlEditor> self)
{
    if (!self || self->m_model->saving())
        co_return false;
    if (!self->m_model->dirty())
        co_return true;
    QCoro::Task<QVariant> asked = askAssetControlDiscard(self, kDiscardAssetChanges);
    const QVariant answer = co_await std::move(asked);
    // A dismissed question gives a null QVariant, which toBool() reads as false, so the draft is
    // kept.
    const bool discard = answer.toBool();
    // The wait may have outlasted the editor or the model may have been closed by force. In both
    // cases the answer is false, even if the user chose to discard, because that ending takes its
    // own path.
    co_return self && !self->m_model->closed() && discard;
}

// Leaves without a saved id once the user agrees. The editor is checked again after the await,
// because it may have been destroyed in the meantime.
QCoro::Task<void> AssetControlEditor::_close(QPointer<AssetControlEditor> self)
{
    const bool discard = co_await _confirmDiscard(self);
    if (discard && self)
        self->m_model->finish(std::nullopt);
}

// Asks the same question before loading again, as unsaved edits are at stake here too. If the user
// keeps editing, no load starts.
QCoro::Task<void> AssetControlEditor::_reload(QPointer<AssetControlEditor> self)
{
    const bool discard = co_await _confirmDiscard(self);
    if (discard && self)
        co_await self->m_model->load();
}

void AssetControlEditor::keyPressEvent(QKeyEvent *event)
{
    // A back request: closes only what holds nothing unsaved.
    if (event->key() == Qt::Key_Escape) {
        // A clean draft, or one already finishing, ends without a question. The other cases go to
        // _close, which asks about a dirty draft and does nothing while a save runs, since
        // _confirmDiscard then answers false.
        if (m_model->finishing() || (!m_model->dirty() && !m_model->saving()))
            m_model->finish(std::nullopt);
        else
            _close(this);
        // Returning without calling the base class leaves the event accepted, so Escape does not
        // travel on to the parent widgets.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Draws the model's present state. The tests run from the strongest to the weakest reason to
// withhold the form: closed, not revealed, loading, no data. A model that is hidden while it loads
// therefore shows the locked page, not the spinner page.
void AssetControlEditor::refresh()
{
    const AssetControlEditorModel &model = *m_model;
    // A closed model has dropped its draft and its routes are being removed, so the locked page
    // stays without text or retry and the rest of the update is skipped.
    if (model.closed()) {
        m_body->setCurrentIndex(0);
        m_lockedText->clear();
        m_lockedRetry->hide();
        m_save->setEnabled(false);
        return;
    }
    const bool revealed = model.revealed();
    if (!revealed) {
        m_body->setCurrentIndex(0);
        // Three texts are possible: one while verifying, then the model's notice if it has one,
        // such as a failure message, and otherwise the line about the inactive app.
        m_lockedText->setText(model.verifying()
                                  ? QStringLiteral("Verifying your account…")
                                  : model.notice().value_or(QStringLiteral(
                                      "Your draft is hidden while the app is inactive.")));
        // The spinner is not kept in a member but found by type, so the locked page at index 0 has
        // to contain a QProgressBar.
        m_body->widget(0)->findChild<QProgressBar *>()->setVisible(model.verifying());
        // Retry is offered when it can work: _verify refuses while the owner is not active, and a
        // second attempt during a running one would only overtake it.
        m_lockedRetry->setVisible(model.active() && !model.verifying());
    } else if (model.loading()) {
        m_body->setCurrentIndex(1);
    } else if (!model.data()) {
        m_body->setCurrentIndex(2);
        m_unavailableText->setText(
            model.notice().value_or(QStringLiteral("This asset editor is unavailable.")));
    } else {
        // Building anew on each change would take the focus and cursor from the field being typed
        // in. So with the same revision the widgets stay, and a load that brings another revision
        // replaces them.
        if (!m_form || m_formRevision != model.data()->revision)
            buildForm();
        refreshForm();
        m_body->setCurrentIndex(3);
    }
    // Closing is blocked during a save, in line with _confirmDiscard, which refuses then as well.
    m_closeButton->setEnabled(!model.saving());
    m_cancel->setEnabled(!model.saving());
    if (model.saving()) {
        m_save->setIcon(QIcon());
        m_save->setText(QStringLiteral("Saving…"));
    } else {
        m_save->setIcon(
            buttonIcon(model.creating() ? QStringLiteral("add") : QStringLiteral("check"),
                       CV::linkOnPaperFor(CV::brandAccent())));
        m_save->setText(model.creating() ? QStringLiteral("Create asset")
                                         : QStringLiteral("Save changes"));
    }
    // The model decides this for whichever page is showing, so the footer needs no rule of its own
    // here.
    m_save->setEnabled(model.canSave());
}

// Creates the widgets for the present revision. What can change within a revision, such as the
// notice, the chips and the enabled states, is left to refreshForm, which refresh() calls right
// after. m_model->data() must hold a value.
void AssetControlEditor::buildForm()
{
    if (m_form) {
        m_form->hide();
        // This can run while a signal from a widget inside the old form is still being handled, so
        // the old form is hidden now and deleted from the event loop.
        m_form->deleteLater();
    }
    // These pointers lead into the old form and would dangle once it is deleted.
    m_settings.clear();
    const AssetControlEditorData &data = *m_model->data();
    m_formRevision = data.revision;
    m_form = new QWidget(m_formHolder);
    m_formHolder->layout()->addWidget(m_form);
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 0, 8, 0);
    if (m_model->creating()) {
        layout->addWidget(label(QStringLiteral("Add an asset to your fleet"), m_form, 16, true));
        layout->addWidget(
            mutedLabel(QStringLiteral("Create the asset record and choose its allocation. "
                                      "Tracker provisioning remains in web Asset Control."),
                       m_form));
    }
    // An empty place near the top that refreshForm fills while there is a notice, so a message can
    // come and go without moving the other widgets to new positions in the layout.
    m_noticeSlot = new QVBoxLayout;
    layout->addLayout(m_noticeSlot);

    layout->addWidget(sectionTitle(QStringLiteral("precision_manufacturing"),
                                   QStringLiteral("Asset identification"), m_form));
    layout->addWidget(label(QStringLiteral("Asset reference"), m_form, 12));
    m_reference = new QLineEdit(m_model->reference(), m_form);
    m_reference->setObjectName(QStringLiteral("asset-editor-reference"));
    m_reference->setMaxLength(200);
    m_reference->setAccessibleName(QStringLiteral("Asset reference"));
    layout->addWidget(m_reference);
    layout->addWidget(
        mutedLabel(QStringLiteral("The identifier your team uses, such as EX-014"), m_form, 12));
    m_referenceError = errorLine(m_form);
    layout->addWidget(m_referenceError);
    layout->addWidget(label(QStringLiteral("Asset name"), m_form, 12));
    m_name = new QLineEdit(m_model->name(), m_form);
    m_name->setObjectName(QStringLiteral("asset-editor-name"));
    m_name->setMaxLength(100);
    m_name->setAccessibleName(QStringLiteral("Asset name"));
    layout->addWidget(m_name);
    m_nameError = errorLine(m_form);
    layout->addWidget(m_nameError);
    // textEdited reports typing but not setText(), so the text refreshForm writes does not come
    // back to the model as an edit.
    connect(m_reference, &QLineEdit::textEdited, m_model, &AssetControlEditorModel::setReference);
    connect(m_name, &QLineEdit::textEdited, m_model, &AssetControlEditorModel::setName);

    layout->addWidget(
        sectionTitle(QStringLiteral("account_tree"), QStringLiteral("Allocation"), m_form));
    layout->addWidget(label(QStringLiteral("Allocated site"), m_form, 12));
    m_site = new QComboBox(m_form);
    m_site->setObjectName(
        QStringLiteral("asset-editor-site-") + data.revision
        + (m_model->creating() ? QStringLiteral("-new") : QStringLiteral("-edit")));
    m_site->setAccessibleName(QStringLiteral("Allocated site"));
    const QJsonValue site = m_model->draft().value(u"site_id");
    const bool offered
        = std::any_of(data.sites.begin(), data.sites.end(),
                      [&site](const AssetControlSite &s) { return site == QJsonValue(s.id); });
    // The asset may stand at a site the user cannot allocate to. With site_id "12" and no such
    // site on offer, an entry "Current site (#12)" comes first and carries "12", so the present
    // value still shows.
    if (site.isString() && !offered)
        m_site->addItem(QStringLiteral("Current site (#%1)").arg(site.toString()), site.toString());
    for (const AssetControlSite &offeredSite : data.sites)
        m_site->addItem(offeredSite.label(), offeredSite.id);
    // A draft without a site gets index -1. Otherwise the combo box would show its first site, as
    // if it had been chosen although the draft holds none.
    m_site->setCurrentIndex(site.isString() ? m_site->findData(site.toString()) : -1);
    layout->addWidget(m_site);
    layout->addWidget(mutedLabel(
        QStringLiteral("Only sites you may allocate assets to are available."), m_form, 12));
    m_siteError = errorLine(m_form);
    layout->addWidget(m_siteError);
    // activated comes from the user's choice and not from setCurrentIndex(), so filling the box
    // leaves the draft untouched.
    connect(m_site, &QComboBox::activated, this, [this](int index) {
        m_model->setDraftValue(QStringLiteral("site_id"), m_site->itemData(index).toString());
    });

    layout->addWidget(label(QStringLiteral("Categories"), m_form, 12));
    // Holds the chips, which refreshForm replaces as a whole on each refresh.
    m_categorySlot = new QVBoxLayout;
    layout->addLayout(m_categorySlot);
    m_chooseCategories = button(QStringLiteral("Choose categories"),
                                QStringLiteral("asset-editor-categories"), m_form);
    m_chooseCategories->setIcon(
        buttonIcon(QStringLiteral("add"), CV::linkOnPaperFor(CV::brandAccent())));
    QPointer<AssetControlEditor> self(this);
    connect(m_chooseCategories, &QPushButton::clicked, this, [self] { _chooseCategories(self); });
    layout->addWidget(m_chooseCategories, 0, Qt::AlignLeft);

    // Without an editable field in this list the section title is left out too, so no empty
    // section appears.
    const bool configured
        = std::any_of(kConfiguration.begin(), kConfiguration.end(),
                      [this](const QString &field) { return m_model->editable(field); });
    if (configured) {
        layout->addWidget(
            sectionTitle(QStringLiteral("tune"), QStringLiteral("Configuration"), m_form));
        for (const QString &field : kConfiguration) {
            if (m_model->editable(field))
                layout->addWidget(settingRow(field));
        }
    }
    if (m_model->editable(QStringLiteral("pre_start_system_status"))) {
        layout->addWidget(
            sectionTitle(QStringLiteral("checklist"), QStringLiteral("Pre-start system"), m_form));
        layout->addWidget(settingRow(QStringLiteral("pre_start_system_status")));
    }
    if (data.editableFields.isEmpty())
        layout->addWidget(
            label(QStringLiteral("Your current permissions allow you to view this asset. "
                                 "Editing is unavailable."),
                  m_form));
    // Takes up the spare height, so a short form stays at the top of the page.
    layout->addStretch(1);
}

// Makes the widget for one field and adds its input to m_settings, so that refreshForm can enable
// or disable it. Two fields are booleans and become check boxes; the others become combo boxes
// filled from the offered choices.
QWidget *AssetControlEditor::settingRow(const QString &field)
{
    const AssetControlEditorData &data = *m_model->data();
    const QJsonValue value = m_model->draft().value(field);
    if (field == u"installed" || field == u"use_server_time") {
        auto *toggle = new QCheckBox(labelOf(field), m_form);
        toggle->setObjectName(QStringLiteral("asset-editor-") + field);
        // Set before the connect below, so that showing the stored value does not count as an
        // edit.
        toggle->setChecked(value.toBool());
        connect(toggle, &QCheckBox::toggled, this,
                [this, field](bool on) { m_model->setDraftValue(field, on); });
        m_settings.append(toggle);
        return toggle;
    }
    auto *row = new QWidget(m_form);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label(labelOf(field), row, 12));
    auto *choices = new QComboBox(row);
    choices->setObjectName(QStringLiteral("asset-editor-") + field + u'-' + data.revision);
    choices->setAccessibleName(labelOf(field));
    const QString current = value.toString();
    const QList<AssetControlChoice> offered = assetControlChoicesFor(data.choices, field);
    const bool known
        = std::any_of(offered.begin(), offered.end(), [&current](const AssetControlChoice &choice) {
              return choice.value == current;
          });
    // A stored value that is not on offer gets an entry of its own, so the box does not show
    // another choice in its place. An empty value reads "Current value: unset"; an unlisted "x"
    // reads "Current value: x".
    if (!known) {
        choices->addItem(QStringLiteral("Current value: ")
                             + (current.isEmpty() ? QStringLiteral("unset") : current),
                         current);
        // The entry shows what is stored, but once the user has moved to another choice it cannot
        // be picked again. The cast succeeds for the standard model a QComboBox creates for
        // itself.
        if (auto *model = qobject_cast<QStandardItemModel *>(choices->model()))
            model->item(0)->setEnabled(false);
    }
    for (const AssetControlChoice &choice : offered)
        choices->addItem(choice.label, choice.value);
    // The value is found in either case: among the choices, or as the extra entry added above.
    choices->setCurrentIndex(choices->findData(current));
    // Read by refreshForm: a box with nothing on offer stays disabled even when the form is
    // interactive.
    choices->setProperty("hasChoices", !offered.isEmpty());
    connect(choices, &QComboBox::activated, this, [this, field, choices](int index) {
        m_model->setDraftValue(field, choices->itemData(index).toString());
    });
    layout->addWidget(choices);
    m_settings.append(choices);
    return row;
}

// Builds the row of chips from the draft's category ids. A chip doubles as the button that removes
// its category, so it is enabled, and carries the cross, when the form is interactive and the
// field editable.
QWidget *AssetControlEditor::categoryChips()
{
    const AssetControlEditorData &data = *m_model->data();
    auto *chips = new QWidget(m_form);
    auto *layout = new QHBoxLayout(chips);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonArray ids = m_model->draft().value(u"category_ids").toArray();
    if (ids.isEmpty()) {
        layout->addWidget(mutedLabel(QStringLiteral("Uncategorised"), chips));
        return chips;
    }
    const bool removable
        = m_model->interactive() && m_model->editable(QStringLiteral("category_ids"));
    for (const QJsonValue &value : ids) {
        const QString id = value.toString();
        QString name;
        // An id that is missing from the loaded categories still gets a chip: "5" without a match
        // is shown as "Category #5", so it can be seen and removed.
        for (const AssetControlCategory &category : data.categories) {
            if (category.id == id)
                name = category.name;
        }
        auto *chip = button((name.isEmpty() ? QStringLiteral("Category #") + id : name)
                                + (removable ? QStringLiteral("  ✕") : QString()),
                            QStringLiteral("asset-editor-category-") + id, chips);
        chip->setEnabled(removable);
        connect(chip, &QPushButton::clicked, this, [this, id] { m_model->removeCategory(id); });
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    return chips;
}

// Brings the existing form in line with the model without building it again. It needs the widgets
// from buildForm and therefore runs after it.
void AssetControlEditor::refreshForm()
{
    const AssetControlEditorModel &model = *m_model;
    const bool interactive = model.interactive();
    clearSlot(m_noticeSlot);
    if (model.notice()) {
        QWidget *box = errorBox(QStringLiteral("asset-editor-error"), *model.notice(), m_form);
        // Some notices call for fresh data. The button for that goes inside the notice box and
        // disappears with it on the next refresh that no longer needs it.
        if (model.needsReload()) {
            QPushButton *reload = button(QStringLiteral("Reload latest details"),
                                         QStringLiteral("asset-editor-reload"), box);
            reload->setEnabled(!model.saving());
            QPointer<AssetControlEditor> self(this);
            connect(reload, &QPushButton::clicked, this, [self] { _reload(self); });
            box->layout()->addWidget(reload);
        }
        m_noticeSlot->addWidget(box);
    }
    m_reference->setEnabled(interactive && model.editable(QStringLiteral("reference")));
    m_name->setEnabled(interactive && model.editable(QStringLiteral("name")));
    // setText() moves the cursor to the end and clears the undo history, so it is skipped while
    // the texts agree. After a keystroke the model normally holds what the field shows, and typing
    // goes on undisturbed.
    if (m_reference->text() != model.reference())
        m_reference->setText(model.reference());
    if (m_name->text() != model.name())
        m_name->setText(model.name());
    m_site->setEnabled(interactive && model.editable(QStringLiteral("site_id")));
    clearSlot(m_categorySlot);
    m_categorySlot->addWidget(categoryChips());
    m_chooseCategories->setVisible(interactive && model.editable(QStringLiteral("category_ids")));
    for (QWidget *setting : std::as_const(m_settings)) {
        // Check boxes carry no such property, so the QVariant is invalid and they follow
        // `interactive` alone. A combo box with hasChoices false stays disabled, and one with true
        // follows `interactive` as well.
        const QVariant choices = setting->property("hasChoices");
        setting->setEnabled(interactive && (!choices.isValid() || choices.toBool()));
    }
    // Errors wait for the first attempt to save, so a new, still empty form does not open with
    // complaints. From then on they follow the edits with each refresh.
    if (m_validated) {
        showError(m_referenceError, model.identityError(model.reference()));
        showError(m_nameError, model.identityError(model.name()));
        showError(m_siteError, model.siteError());
    }
}

// Turns on the error lines and draws them before calling save(), so they show even if the model
// starts no request.
void AssetControlEditor::trySave()
{
    m_validated = true;
    refresh();
    m_model->save();
}

// Opens the picker over the editor and writes its result to the draft. While it is open,
// m_routeAbove names its route, so that _removeRoutes can take it away together with the editor's
// own.
QCoro::Task<void> AssetControlEditor::_chooseCategories(QPointer<AssetControlEditor> self)
{
    if (!self || !self->m_model->data())
        co_return;
    const QJsonArray current = self->m_model->draft().value(u"category_ids").toArray();
    // A set holds an id once, so duplicates in the draft collapse here, and the order of the ids
    // is not carried into the picker.
    QSet<QString> selection;
    for (const QJsonValue &id : current)
        selection.insert(id.toString());
    // The picker watches the model's own notifier, so it hides its list when the draft is locked
    // beneath it.
    auto *picker = new AssetControlCategoryPicker(self->m_model->data()->categories, selection,
                                                  &self->m_model->unlocked());
    auto *host = new CVThemeHost(picker, true);
    DialogOptions options;
    options.barrierDismissible = false;
    options.routeName = QStringLiteral("asset-editor-categories");
    // The task is kept and awaited below, because the route has to be noted first. The call
    // already places the host in its route, so the parent can be read on the next line; a parent
    // of another type gives null.
    QCoro::Task<QVariant> shown = showModalDialog(self, host, options);
    self->m_routeAbove = qobject_cast<Route *>(host->parentWidget());
    const QVariant result = co_await std::move(shown);
    // The editor may have been removed while the picker was open, so no member is touched before
    // this test.
    if (!self)
        co_return;
    self->m_routeAbove = nullptr;
    // An invalid result means the picker was left without applying, and the categories stay as
    // they are. An applied empty list is a valid QVariant and goes through, which clears them.
    if (self->m_model->closed() || !result.isValid())
        co_return;
    self->m_model->setCategories(result.toStringList());
}

// Completes with the saved asset's id, or with nothing when the editor was left without saving.
// The editor keeps a plain pointer to `client`, so the client has to outlive the dialog.
QCoro::Task<std::optional<QString>>
showAssetControlEditor(QWidget *context, std::optional<QString> assetId,
                       std::optional<QString> siteId, NativeAssetControlApi &client,
                       AssetControlEditorVisibilityNotifier *visibility,
                       AssetControlEditorModel::SessionError onSessionError)
{
    auto *editor = new AssetControlEditor(&client, std::move(assetId), std::move(siteId),
                                          visibility, std::move(onSessionError),
                                          NativeWorkspaceTabScope::maybeOf(context));
    DialogOptions options;
    // A click beside the dialog must not close it, since that would pass by the question about
    // unsaved edits.
    options.barrierDismissible = false;
    options.routeName = QStringLiteral("asset-editor");
    const QVariant result = co_await showAssetControlDialog(context, editor, options);
    // Here the QVariant from _popLater is read back: invalid stands for no saved id, and a valid
    // one holds the id as a string.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}
