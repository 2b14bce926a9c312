// The inventory page's actions: its forms, confirmations, the shortfall
// plan, receipts, and the catalogue's import.
#include "app/maintenance/records/maintenance_inventory_screen.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_inventory_state.h"
#include "app/widgets/cv.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picker is told this limit, the bytes it returns are checked against it, and the paste field
// reuses it as a character count.
constexpr qsizetype kMostImportBytes = 6'291'456;

QLabel *summaryLabel(const QString &text, QWidget *parent, int size = 13, int weight = 400)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

// Bridges an editor's submit callback to the screen. As a free coroutine it keeps its own copies
// of the arguments in its frame, so it does not depend on the captures of the lambda that started
// it while the save is awaited. A screen that is gone yields false.
QCoro::Task<bool> submitThrough(QPointer<MaintenanceInventoryScreen> screen, QString action,
                                MaintenanceValue values, bool create)
{
    if (!screen)
        co_return false;
    const bool saved = co_await screen->saveFromDialog(action, values, create);
    co_return saved;
}

// Turns the entered quantities into receipt entries before saving. With none it throws, and the
// editor's save catches that and shows the message while staying open for another try.
QCoro::Task<bool> receiveThrough(QPointer<MaintenanceInventoryScreen> screen,
                                 QList<MaintenanceInventoryField> fields, MaintenanceValue values)
{
    const MaintenanceValue::List entries = maintenanceInventoryReceiveEntries(fields, values);
    if (entries.empty())
        throw MaintenanceException(QStringLiteral("Enter at least one received quantity."));
    if (!screen)
        co_return false;
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("lines"), MaintenanceValue::list(entries)}});
    const bool saved = co_await screen->saveFromDialog(QStringLiteral("receive"), data);
    co_return saved;
}

std::function<void(MaintenanceInventoryEditor::Guard)>
holdGuard(QPointer<MaintenanceInventoryScreen> screen, MaintenanceInventoryEditor::Guard *slot)
{
    // The slot is a member of the screen, so it is written only while the screen pointer still
    // holds. The editor calls this with its guard when built and with an empty one when destroyed.
    return [screen, slot](MaintenanceInventoryEditor::Guard guard) {
        if (screen)
            *slot = std::move(guard);
    };
}

} // namespace

// Runs one editor to its end and returns what it submitted, or nullopt when it was cancelled or
// went away with its parent. If the options carry onSubmit, the saving has already happened inside
// the editor; otherwise the caller acts on the returned values.
QCoro::Task<std::optional<MaintenanceValue>>
MaintenanceInventoryScreen::form(MaintenanceInventoryEditor::Options options)
{
    QPointer<MaintenanceInventoryScreen> self(this);
    // Must be set before the editor is built, because its constructor hands out the guard.
    options.onGuard = holdGuard(self, &m_editorGuard);
    auto *editor = new MaintenanceInventoryEditor(std::move(options), this);
    QPointer<MaintenanceInventoryEditor> shown(editor);
    editor->open();
    co_await dialogFinished(editor);
    std::optional<MaintenanceValue> values;
    // The editor is a child of the screen and may be gone after the wait. From here on no member
    // is touched, so the coroutine can finish without the screen. Deleting the editor also clears
    // the guard through its destructor.
    if (shown) {
        values = shown->submitted();
        delete shown.data();
    }
    co_return values;
}

// Gives the editor three outcomes: true closes it, false means the screen went away, and an
// exception carries the message to show. The success test needs no member; the error is read from
// m_state only once the screen is known to exist.
QCoro::Task<bool> MaintenanceInventoryScreen::saveFromDialog(QString action,
                                                             MaintenanceValue values, bool create)
{
    QPointer<MaintenanceInventoryScreen> self(this);
    const bool saved = co_await m_state->mutate(action, values, create);
    if (saved)
        co_return true;
    if (!self)
        co_return false;
    throw MaintenanceException(m_state->error().value_or(
        QStringLiteral("The save could not be confirmed. Refresh before trying again.")));
}

QCoro::Task<void> MaintenanceInventoryScreen::edit(bool create)
{
    const QString resource = m_state->resource();
    const MaintenanceValue item = m_state->item();
    // A new record starts from an empty map, so the editor falls back on each field's initial
    // value.
    const MaintenanceValue values = create ? MaintenanceValue::map({}) : item[u"data"];
    MaintenanceInventoryEditor::Options options;
    options.title = create ? maintenanceInventoryNewLabel(resource)
                           : QStringLiteral("Edit ") + maintenanceText(item[u"title"]);
    options.fields = maintenanceInventoryDetailFields(resource, values, m_state->choices());
    options.values = values;
    options.onSubmit = [self = QPointer(this), create](MaintenanceValue submitted) {
        return submitThrough(self, QStringLiteral("save"), std::move(submitted), create);
    };
    co_await form(std::move(options));
}

QCoro::Task<void> MaintenanceInventoryScreen::addLine()
{
    const bool kit = m_state->resource() == u"kits";
    MaintenanceInventoryEditor::Options options;
    options.title = kit ? QStringLiteral("Add or update kit part")
                        : QStringLiteral("Add purchase order line");
    if (kit)
        options.description
            = QStringLiteral("Choosing a part already in this kit replaces its required quantity.");
    options.fields = maintenanceInventoryLineFields(m_state->resource(), m_state->choices());
    options.onSubmit = [self = QPointer(this)](MaintenanceValue submitted) {
        return submitThrough(self, QStringLiteral("add_line"), std::move(submitted), false);
    };
    co_await form(std::move(options));
}

// Takes the line by value, since its id is read after the question has been answered.
QCoro::Task<void> MaintenanceInventoryScreen::removeLine(MaintenanceValue line)
{
    QPointer<MaintenanceInventoryScreen> self(this);
    const QString owner = m_state->resource() == u"kits" ? QStringLiteral("kit")
                                                         : QStringLiteral("draft purchase order");
    const bool yes = co_await askMaintenanceInventory(
        this, QStringLiteral("Remove this line?"),
        QStringLiteral("Remove ") + maintenanceInventoryLineName(line)
            + QStringLiteral(" from this ") + owner + u'?',
        QStringLiteral("Remove line"));
    // The question can outlast the screen, so m_state is reached again only after both tests.
    if (!yes || !self)
        co_return;
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("line_id"), line[u"id"]}});
    co_await m_state->mutate(QStringLiteral("remove_line"), data);
}

QCoro::Task<void> MaintenanceInventoryScreen::order()
{
    QPointer<MaintenanceInventoryScreen> self(this);
    // Read once, before asking, so the question shows the title and total as they stood when it
    // opened.
    const MaintenanceValue item = m_state->item();
    const bool yes = co_await askMaintenanceInventory(
        this, QStringLiteral("Mark this order as ordered?"),
        QStringLiteral("Confirm ") + maintenanceText(item[u"title"]) + QStringLiteral(" for ")
            + maintenanceCurrency(item[u"data"][u"total"])
            + QStringLiteral(". Draft lines will be locked and goods can then be received."),
        QStringLiteral("Mark as ordered"));
    if (!yes || !self)
        co_return;
    co_await m_state->mutate(QStringLiteral("order"), MaintenanceValue::map({}));
}

QCoro::Task<void> MaintenanceInventoryScreen::cancelOrder()
{
    QPointer<MaintenanceInventoryScreen> self(this);
    const bool yes = co_await askMaintenanceInventory(
        this, QStringLiteral("Cancel this purchase order?"),
        QStringLiteral("Outstanding goods will no longer be receivable. Stock already received "
                       "stays in inventory."),
        QStringLiteral("Cancel purchase order"));
    // Dismissing the question counts as keeping the order; only the confirm button leads on to the
    // cancellation.
    if (!yes || !self)
        co_return;
    co_await m_state->mutate(QStringLiteral("cancel"), MaintenanceValue::map({}));
}

QCoro::Task<void> MaintenanceInventoryScreen::receive()
{
    const QList<MaintenanceInventoryField> fields
        = maintenanceInventoryReceiveFields(m_state->item()[u"data"][u"lines"]);
    MaintenanceInventoryEditor::Options options;
    options.title = QStringLiteral("Receive goods");
    options.submitLabel = QStringLiteral("Book stock receipt");
    options.description = QStringLiteral("Enter only the quantities arriving now. Each receipt "
                                         "uses the agreed order cost and receiving location.");
    options.fields = fields;
    // The lambda keeps its own copy of the fields, so receiveThrough matches the submitted values
    // against the same list the form was built from, even if the state's item changes meanwhile.
    options.onSubmit = [self = QPointer(this), fields](MaintenanceValue submitted) {
        return receiveThrough(self, fields, std::move(submitted));
    };
    co_await form(std::move(options));
}

QCoro::Task<void> MaintenanceInventoryScreen::planOrder()
{
    MaintenanceInventoryEditor::Options options;
    options.title = QStringLiteral("Order kit shortfall");
    options.submitLabel = QStringLiteral("Create draft purchase order");
    options.description = QStringLiteral(
        "Current stock is checked again when the draft is created. Only the missing quantities "
        "are ordered. Estimated unit costs use the highest current store cost.");
    options.fields = maintenanceInventoryPlanFields(m_state->choices(), m_state->kitCount());
    options.onSubmit = [self = QPointer(this)](MaintenanceValue submitted) {
        return submitThrough(self, QStringLiteral("plan_po"), std::move(submitted), false);
    };
    co_await form(std::move(options));
}

// Picks or pastes a catalogue, uploads it and shows the result, or does nothing when beginImport
// refuses. Once it has begun, a return either follows endImport or is taken because the screen is
// gone. The picker and the paste form both fill data; while it stays empty, nothing is uploaded.
QCoro::Task<void> MaintenanceInventoryScreen::importFile()
{
    if (!m_state->beginImport())
        co_return;
    QPointer<MaintenanceInventoryScreen> self(this);
    std::optional<MaintenanceValue> data;
    bool paste = false;
    // C++ does not allow co_await inside a catch handler, so the handlers only note what happened,
    // and the paste form and the error report follow after the try block.
    std::exception_ptr failure;
    try {
        MethodChannel channel(QStringLiteral("corvessen/map_files"));
        const QVariantMap arguments {{QStringLiteral("extensions"),
                                      QStringList {QStringLiteral("csv"), QStringLiteral("xlsx")}},
                                     {QStringLiteral("maximumBytes"), qint64(kMostImportBytes)}};
        const QVariant picked = co_await channel.invokeMethod(QStringLiteral("pick"), arguments);
        if (!self)
            co_return;
        if (!picked.isNull()) {
            const QVariantMap file = picked.toMap();
            const QVariant bytes = file.value(QStringLiteral("bytes"));
            // The limit was sent along, but the reply is checked again here: it must be a byte
            // array, not empty and no larger than the limit. The exception lands in the catch-all
            // below and is reported through m_state.
            if (bytes.typeId() != QMetaType::QByteArray || bytes.toByteArray().isEmpty()
                || bytes.toByteArray().size() > kMostImportBytes)
                throw MaintenanceFormatException(QStringLiteral("Invalid import file."));
            const QString name = file.value(QStringLiteral("name")).toString();
            const bool yes = co_await askMaintenanceInventory(
                this, QStringLiteral("Import ") + name + u'?',
                QStringLiteral("Existing SKUs in this client will be updated. New SKUs will be "
                               "created. Opening stock applies only when a part is first created. "
                               "Invalid rows are reported separately."),
                QStringLiteral("Import catalogue"));
            if (!self)
                co_return;
            // Base64 lets binary content such as xlsx travel as text. It takes four characters for
            // three bytes, so a file at the limit of 6291456 bytes becomes 8388608 characters.
            if (yes)
                data = MaintenanceValue::map(
                    {{QStringLiteral("name"), name},
                     {QStringLiteral("base64"),
                      QString::fromLatin1(bytes.toByteArray().toBase64())}});
        }
    } catch (const MissingPluginException &) {
        // A channel that nobody implements is not treated as an error: the user gets the paste
        // form instead. This handler has to precede the catch-all, which would otherwise report it
        // as a failure.
        paste = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_state->failed(failure);
        m_state->endImport();
        co_return;
    }
    if (paste) {
        MaintenanceInventoryField content;
        content.id = QStringLiteral("content");
        content.label = QStringLiteral("CSV contents");
        content.kind = QStringLiteral("multiline");
        content.required = true;
        content.maxLength = int(kMostImportBytes);
        MaintenanceInventoryEditor::Options options;
        options.title = QStringLiteral("Import catalogue CSV");
        options.submitLabel = QStringLiteral("Import catalogue");
        options.description = QStringLiteral(
            "Paste CSV including the sku and name header columns. Existing SKUs are updated; "
            "opening stock is applied only for new parts.");
        options.fields = {content};
        // These options have no onSubmit, so the editor closes as soon as its field is valid, and
        // the upload starts only after that.
        const std::optional<MaintenanceValue> pasted = co_await form(std::move(options));
        if (!self)
            co_return;
        if (pasted)
            data = MaintenanceValue::map(
                {{QStringLiteral("content"), maintenanceText((*pasted)[u"content"]).trimmed()}});
    }
    if (data) {
        const std::optional<MaintenanceValue> summary = co_await m_state->upload(*data);
        if (!self)
            co_return;
        if (summary)
            co_await showSummary(*summary);
        if (!self)
            co_return;
    }
    // Reached after an upload, and also when nothing was picked, the question was declined or the
    // paste form was cancelled.
    m_state->endImport();
}

// Returns only once the dialog is closed, so importFile keeps the import open until the user has
// finished reading.
QCoro::Task<void> MaintenanceInventoryScreen::showSummary(MaintenanceValue summary)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("maintenance-inventory-import-summary"));
    dialog->setWindowTitle(QStringLiteral("Catalogue import complete"));
    applyMaintenanceTheme(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(summaryLabel(QStringLiteral("Catalogue import complete"), dialog, 18, 600));
    for (const QString &line : maintenanceInventoryImportSummary(summary)) {
        QLabel *label = summaryLabel(line, dialog);
        label->setObjectName(QStringLiteral("maintenance-inventory-import-line"));
        column->addWidget(label);
    }
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("maintenance-inventory-import-done"));
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(buttons);
    QPointer<QDialog> shown(dialog);
    dialog->open();
    co_await dialogFinished(dialog);
    // Null when the dialog went away with its parent, and deleting null does nothing.
    delete shown.data();
}
