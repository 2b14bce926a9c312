/*
 * Shows the dialog that applies one operation to the selected assets and hands the caller a
 * result, or none. The model holds the draft and the progress: the controls call its setters, and
 * its changed signal leads to refresh(), which builds the content page anew. Cancel, the close
 * button, Escape and the closing of the tab share one discard question. The content is on screen
 * only while the model reports it as revealed; otherwise a locked page stands in its place. The
 * coroutines hold a guarded pointer, because the dialog can be destroyed while they wait.
 */
#include "app/asset_control/views/asset_control_bulk_dialog.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "app/widgets/cv.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Lets the result travel in a QVariant: the finished handler packs it and
// showAssetControlBulkDialog() unpacks it. It has to stand before both uses.
Q_DECLARE_METATYPE(AssetControlBulkResult)

namespace {

using namespace AssetControlStyle;

QString countLine(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" selected asset")
        + (count == 1 ? QString() : QStringLiteral("s"));
}

// Names at most eight assets, each by its reference or, where that is empty, by its name. Eight
// assets give eight names; nine give eight names and " …".
QString assetList(const QList<AssetControlAsset> &assets)
{
    QStringList names;
    for (const AssetControlAsset &asset : assets.mid(0, 8))
        names.append(asset.reference.isEmpty() ? asset.name : asset.reference);
    return names.join(QStringLiteral(", "))
        + (assets.size() > 8 ? QStringLiteral(" …") : QString());
}

const AssetControlDiscardQuestion kDiscard {
    QStringLiteral("Discard these changes?"),
    QStringLiteral("The selected settings have not been applied."),
    QStringLiteral("Discard"),
    QStringLiteral("asset-control-bulk-keep"),
    QStringLiteral("asset-control-bulk-discard"),
};

} // namespace

// The model is a child of the dialog and is deleted with it. The widgets come first, then the
// connections, then refresh() and load(), so that a change signalled by load() finds its handlers
// and widgets in place.
AssetControlBulkDialog::AssetControlBulkDialog(NativeAssetControlApi *client,
                                               QList<AssetControlAsset> assets, QString operation,
                                               AssetControlEditorVisibilityNotifier *visibility,
                                               AssetControlBulkModel::SessionError onSessionError,
                                               NativeWorkspaceTabScope *tabScope, QWidget *parent)
    : AssetControlDialogFrame(QStringLiteral("asset-control-bulk"), {680, 800}, {520, 420},
                              tabScope, parent)
    , m_model(new AssetControlBulkModel(client, std::move(assets), std::move(operation), visibility,
                                        std::move(onSessionError), this))
{
    QVBoxLayout *layout = m_frame;
    auto *header = new QHBoxLayout;
    header->addWidget(label(AssetControlBulkModel::title(m_model->operation()), this, 18, true), 1);
    m_closeButton = _closeButton(QStringLiteral("asset-control-bulk-close"),
                                 QStringLiteral("Close asset changes"));
    header->addWidget(m_closeButton);
    layout->addLayout(header);

    // Page 0 is the locked page and page 1 the content; refresh() picks them by number, so they
    // must be added in this order.
    m_body = new QStackedWidget(this);
    auto *locked = new QWidget(m_body);
    auto *lockedLayout = new QVBoxLayout(locked);
    lockedLayout->addStretch(1);
    lockedLayout->addWidget(spinner(locked), 0, Qt::AlignHCenter);
    m_lockedText = label(QString(), locked);
    m_lockedText->setObjectName(QStringLiteral("asset-control-bulk-locked"));
    m_lockedText->setAlignment(Qt::AlignHCenter);
    lockedLayout->addWidget(m_lockedText);
    m_lockedRetry
        = button(QStringLiteral("Try again"), QStringLiteral("asset-control-bulk-reveal"), locked);
    lockedLayout->addWidget(m_lockedRetry, 0, Qt::AlignHCenter);
    lockedLayout->addStretch(1);
    m_body->addWidget(locked);
    m_contentSlot = new QVBoxLayout(_addScrollPage(m_body));
    layout->addWidget(m_body, 1);
    std::tie(m_cancel, m_apply) = _addFooter(QStringLiteral("asset-control-bulk-cancel"),
                                             QStringLiteral("asset-control-bulk-apply"));

    // _cancel() may still be waiting for an answer when the dialog is gone, so it gets a guarded
    // pointer and not `this`.
    QPointer<AssetControlBulkDialog> self(this);
    connect(m_closeButton, &QPushButton::clicked, this, [self] { _cancel(self); });
    connect(m_cancel, &QPushButton::clicked, this, [self] { _cancel(self); });
    connect(m_lockedRetry, &QPushButton::clicked, this, [this] { m_model->reveal(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_model->apply(); });
    connect(m_model, &AssetControlBulkModel::changed, this, [this] { refresh(); });
    connect(m_model, &AssetControlBulkModel::finished, this,
            [this](std::optional<AssetControlBulkResult> result) {
                // No result becomes an invalid QVariant, which showAssetControlBulkDialog() turns
                // back into none.
                _popLater(result ? QVariant::fromValue(*result) : QVariant());
            });
    connect(m_model, &AssetControlBulkModel::forcedClose, this, [this] { _removeRoutes(); });
    _guardTabClose([self]() { return _askDiscard(self); });
    refresh();
    m_model->load();
}

// Answers whether the dialog may go. A dialog already gone or closed says yes, one that is
// applying says no without asking, and one with a result waiting or an untouched draft says yes;
// only a changed draft leads to the question. It is static and takes the guarded pointer by value,
// so that after the question it can tell whether the dialog still exists.
QCoro::Task<bool> AssetControlBulkDialog::_askDiscard(QPointer<AssetControlBulkDialog> self)
{
    if (!self || self->m_model->closed())
        co_return true;
    if (self->m_model->applying())
        co_return false;
    if (self->m_model->resultWaiting() || !self->m_model->dirty())
        co_return true;
    // Every request while the question is open shares its answer.
    if (std::shared_ptr<Latch<bool>> pending = self->m_pendingDiscard) {
        const bool shared = co_await Latch<bool>::wait(pending);
        co_return shared;
    }
    // Stored before the question opens, so that a second request, say Escape followed by closing
    // the tab, finds it and does not open another.
    auto latch = Latch<bool>::create();
    self->m_pendingDiscard = latch;
    // Started here but awaited only below, so that the navigator's current route can be recorded
    // in between; after the await the question would be over.
    QCoro::Task<QVariant> asked = askAssetControlDiscard(self, kDiscard);
    if (Navigator *navigator = Navigator::of(self))
        self->m_routeAbove = navigator->currentRoute();
    const QVariant answer = co_await std::move(asked);
    const bool discard = answer.toBool();
    // Completed through the local pointer whether or not the dialog is still there; otherwise the
    // other requests would wait for ever.
    latch->complete(discard);
    if (self) {
        self->m_pendingDiscard.reset();
        self->m_routeAbove = nullptr;
    }
    co_return discard;
}

QCoro::Task<void> AssetControlBulkDialog::_cancel(QPointer<AssetControlBulkDialog> self)
{
    const bool discard = co_await _askDiscard(self);
    // _askDiscard() also says yes for a model that has closed in the meantime, so closed() is
    // tested again to keep from finishing twice.
    if (discard && self && !self->m_model->closed())
        self->m_model->finish(std::nullopt);
}

void AssetControlBulkDialog::keyPressEvent(QKeyEvent *event)
{
    // Handled here and not passed on, so that Escape takes the same way as the cancel button.
    // While a change is being applied it has no effect, because _askDiscard() refuses.
    if (event->key() == Qt::Key_Escape) {
        _cancel(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssetControlBulkDialog::refresh()
{
    const AssetControlBulkModel &model = *m_model;
    m_closeButton->setEnabled(!model.applying());
    m_cancel->setEnabled(!model.applying());
    if (model.applying()) {
        m_apply->setIcon(QIcon());
        m_apply->setText(QStringLiteral("Applying…"));
    } else {
        m_apply->setIcon(buttonIcon(model.operation() == u"move" ? QStringLiteral("drive_file_move")
                                                                 : QStringLiteral("check"),
                                    CV::linkOnPaperFor(CV::brandAccent())));
        m_apply->setText(QStringLiteral("Confirm change"));
    }
    m_apply->setEnabled(model.canApply());
    // While locked, the content page is neither shown nor rebuilt; it is built from the model at
    // the next refresh after the reveal.
    if (!model.revealed()) {
        m_body->setCurrentIndex(0);
        const bool verifying = model.verifying();
        // Relies on spinner() having put a progress bar on the locked page: the pointer is used
        // directly.
        m_body->widget(0)->findChild<QProgressBar *>()->setVisible(verifying);
        // The first case that fits wins: a running check, then the verification message, then an
        // active app without a message, and only then the pause of an inactive one.
        m_lockedText->setText(verifying ? QStringLiteral("Verifying account…")
                                  : model.verificationMessage() ? *model.verificationMessage()
                                  : model.active()
                                  ? QStringLiteral("Verifying account…")
                                  : QStringLiteral("Draft paused while the app is inactive."));
        m_lockedRetry->setVisible(model.active() && !verifying && !model.closed());
        return;
    }
    // The old controls are thrown away on each pass, possibly while one of them is still in its
    // own signal. What the user entered must therefore be in the model by then, and no pointer to
    // a control may be kept across a call to the model.
    clearSlot(m_contentSlot);
    m_contentSlot->addWidget(content());
    m_body->setCurrentIndex(1);
}

// Built without a parent; refresh() adds it to the slot's layout, which takes it over. An error
// does not replace the part below it, which depends on loading, options and permission alone.
QWidget *AssetControlBulkDialog::content()
{
    const AssetControlBulkModel &model = *m_model;
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *count = label(countLine(model.assets().size()), panel, 15, true);
    count->setObjectName(QStringLiteral("asset-control-bulk-count"));
    layout->addWidget(count);
    QLabel *names = mutedLabel(assetList(model.assets()), panel);
    names->setObjectName(QStringLiteral("asset-control-bulk-assets"));
    layout->addWidget(names);
    if (model.error()) {
        layout->addWidget(
            errorBox(QStringLiteral("asset-control-bulk-error"), *model.error(), panel));
        if (model.conflict())
            layout->addWidget(
                label(QStringLiteral("Close this dialog and refresh the fleet before trying "
                                     "again. No changes were applied."),
                      panel));
        if (model.needsRefresh())
            layout->addWidget(
                label(QStringLiteral("Close this dialog and refresh the fleet to check the "
                                     "result before making another change."),
                      panel));
    }
    // The order matters: operationPart() dereferences options(), so it may be reached only after
    // the test for missing options.
    if (model.loading()) {
        layout->addWidget(spinner(panel), 0, Qt::AlignHCenter);
    } else if (!model.options()) {
        QPushButton *retry
            = button(QStringLiteral("Try again"), QStringLiteral("asset-control-bulk-load"), panel);
        connect(retry, &QPushButton::clicked, this, [this] { m_model->load(); });
        layout->addWidget(retry, 0, Qt::AlignLeft);
    } else if (!model.permitted()) {
        layout->addWidget(label(
            QStringLiteral("This operation is not available for every selected asset."), panel));
    } else {
        layout->addWidget(operationPart(panel));
    }
    layout->addStretch(1);
    return panel;
}

// Needs options() to be set. Values are put into the controls before their signals are connected,
// so that filling them in does not call the model's setters.
QWidget *AssetControlBulkDialog::operationPart(QWidget *parent)
{
    const AssetControlBulkModel &model = *m_model;
    const AssetControlBulkOptions &options = *model.options();
    const bool enabled = !model.applying();
    auto *part = new QWidget(parent);
    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 8, 0, 0);
    const QString &operation = model.operation();
    if (operation == u"move") {
        layout->addWidget(mutedLabel(
            QStringLiteral("Only destinations available to every selected asset are shown."),
            part));
        layout->addWidget(label(QStringLiteral("Destination site"), part, 12));
        auto *sites = new QComboBox(part);
        sites->setObjectName(QStringLiteral("asset-control-bulk-site"));
        for (const AssetControlSite &site : options.sites)
            sites->addItem(site.label(), site.id);
        // Index -1 shows the box without a choice; findData() also gives it for a destination that
        // is not in the list.
        sites->setCurrentIndex(model.destination() ? sites->findData(*model.destination()) : -1);
        sites->setEnabled(enabled);
        connect(sites, &QComboBox::activated, this, [this, sites](int index) {
            m_model->setDestination(sites->itemData(index).toString());
        });
        layout->addWidget(sites);
        return part;
    }
    if (operation == u"edit") {
        layout->addWidget(mutedLabel(
            QStringLiteral("Only checked settings will replace the value on all selected assets."),
            part));
        for (const QString &field : options.editableFields) {
            QString title;
            for (const auto &[name, settingLabel] : AssetControlBulkModel::settings()) {
                if (name == field)
                    title = settingLabel;
            }
            // A field that settings() has no title for gets no row here; the categories have their
            // own part below.
            if (title.isEmpty())
                continue;
            // A setting counts as ticked when the draft has its key, whatever the value: false for
            // "installed" is still a replacement, and its value control is shown.
            const bool ticked = model.draft().contains(field);
            auto *tick = new QCheckBox(title, part);
            tick->setObjectName(QStringLiteral("asset-control-bulk-setting-") + field);
            tick->setChecked(ticked);
            tick->setEnabled(enabled);
            connect(tick, &QCheckBox::toggled, this,
                    [this, field](bool on) { m_model->setSettingTicked(field, on); });
            layout->addWidget(tick);
            if (!ticked)
                continue;
            const QJsonValue value = model.draft().value(field);
            if (field == u"installed" || field == u"use_server_time") {
                auto *toggle = new QCheckBox(
                    value.toBool() ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), part);
                toggle->setObjectName(QStringLiteral("asset-control-bulk-value-") + field);
                toggle->setChecked(value.toBool());
                toggle->setEnabled(enabled);
                connect(toggle, &QCheckBox::toggled, this,
                        [this, field](bool on) { m_model->setSettingValue(field, on); });
                layout->addWidget(toggle);
            } else {
                auto *choices = new QComboBox(part);
                choices->setObjectName(QStringLiteral("asset-control-bulk-value-") + field);
                for (const AssetControlChoice &choice :
                     assetControlChoicesFor(options.choices, field))
                    choices->addItem(choice.label, choice.value);
                choices->setCurrentIndex(choices->findData(value.toString()));
                choices->setEnabled(enabled);
                connect(choices, &QComboBox::activated, this, [this, field, choices](int index) {
                    m_model->setSettingValue(field, choices->itemData(index).toString());
                });
                layout->addWidget(choices);
            }
        }
        if (options.editableFields.contains(u"category_ids")) {
            // Again the key decides and not its content: with an empty array the box is ticked and
            // no category is chosen.
            const bool replacing = model.draft().contains(u"category_ids");
            auto *replace = new QCheckBox(QStringLiteral("Replace categories"), part);
            replace->setObjectName(QStringLiteral("asset-control-bulk-categories"));
            replace->setChecked(replacing);
            replace->setEnabled(enabled);
            connect(replace, &QCheckBox::toggled, this,
                    [this](bool on) { m_model->setReplaceCategories(on); });
            layout->addWidget(replace);
            layout->addWidget(mutedLabel(
                QStringLiteral("Unchecked preserves each asset’s current categories."), part));
            if (replacing) {
                const QJsonArray chosen = model.draft().value(u"category_ids").toArray();
                auto *chips = new QHBoxLayout;
                for (const AssetControlCategory &category : options.categories) {
                    auto *chip = button(
                        category.name, QStringLiteral("asset-control-bulk-category-") + category.id,
                        part);
                    chip->setCheckable(true);
                    chip->setChecked(chosen.contains(category.id));
                    chip->setEnabled(enabled);
                    const QString id = category.id;
                    connect(chip, &QPushButton::toggled, this,
                            [this, id](bool on) { m_model->setCategorySelected(id, on); });
                    chips->addWidget(chip);
                }
                chips->addStretch(1);
                layout->addLayout(chips);
            }
        }
        return part;
    }
    // The remaining operations need no input, only the confirmation. An operation that is none of
    // those named falls to the last text, about being marked ready.
    if (operation == u"deactivate")
        layout->addWidget(label(QStringLiteral("This deactivates the selected subscriptions. "
                                               "Historical records remain available."),
                                part));
    else if (operation == u"activate")
        layout->addWidget(
            label(QStringLiteral(
                      "This activates the selected subscriptions using their configured plan."),
                  part));
    else
        layout->addWidget(
            label(QStringLiteral("The selected subscriptions will be marked ready for activation."),
                  part));
    return part;
}

// Waits until the dialog has closed; none means that no result came back. The client is passed on
// as a plain pointer, so it has to outlive the dialog and not just this call's start.
QCoro::Task<std::optional<AssetControlBulkResult>>
showAssetControlBulkDialog(QWidget *context, QList<AssetControlAsset> assets,
                           AssetControlBulkModel::SessionError onSessionError, QString operation,
                           NativeAssetControlApi &client,
                           AssetControlEditorVisibilityNotifier *visibility)
{
    auto *dialog = new AssetControlBulkDialog(&client, std::move(assets), std::move(operation),
                                              visibility, std::move(onSessionError),
                                              NativeWorkspaceTabScope::maybeOf(context));
    DialogOptions options;
    // A click outside would get past the discard question, so it does not close the dialog.
    options.barrierDismissible = false;
    options.routeName = QStringLiteral("asset-control-bulk");
    const QVariant result = co_await showAssetControlDialog(context, dialog, options);
    if (!result.canConvert<AssetControlBulkResult>())
        co_return std::nullopt;
    co_return result.value<AssetControlBulkResult>();
}
