/*
 * Shows the saved map views and runs each load, save, open, rename and delete as a coroutine.
 * begin() sets m_busy and clears the message, the store or the open action is awaited, and
 * finish() clears m_busy and keeps the failure text, if any; a successful open skips finish() and
 * asks to be closed. rebuild() derives the widgets' state from m_busy, m_document and m_message,
 * so these are set before it runs. The sheet can be destroyed during an await, so the coroutines
 * hold a QPointer to it and test that before touching members again.
 */
#include "app/fleet_panel/map_saved_views_sheet.h"

#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kNameRequired = u"Enter a name for this map view."_s;

QPushButton *sheetButton(const QString &text, const QString &key = {})
{
    auto *button = new QPushButton(text);
    if (!key.isEmpty())
        button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *savedViewsLabel(const QString &text = {})
{
    // View names come from the user or another device: plain text only.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Asks for a new name and returns it trimmed, or nothing when the dialog closes any other way.
// `result` is shared because the Save handler, inside the dialog, writes it while this coroutine
// waits; the value the dialog itself returns is not used.
QCoro::Task<std::optional<QString>> askRenameName(QWidget *context, QString name)
{
    auto result = std::make_shared<std::optional<QString>>();
    const CVBuilder build = [result, name](QWidget *parent) {
        auto *content = new QWidget(parent);
        content->setObjectName(u"map-view-rename-dialog"_s);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        CVTextStyle title = CV::heading(parent);
        title.size = 20;
        layout->addWidget(title.label(u"Rename map view"_s, content));
        layout->addWidget(savedViewsLabel(u"View name"_s));
        auto *field = new QLineEdit(name);
        field->setObjectName(u"map-view-rename-name"_s);
        field->setMaxLength(MapSavedViewsSheet::kMaxNameLength);
        layout->addWidget(field);
        QLabel *error = savedViewsLabel();
        error->hide();
        layout->addWidget(error);
        auto *buttons = new QHBoxLayout;
        auto *cancel = new CVButton(u"Cancel"_s, [content] { Navigator::of(content)->pop(); });
        cancel->setColour(CV::field(parent));
        const auto save = [content, field, error, result] {
            // An invalid name shows the error and leaves the dialog open. A valid one must be
            // stored before pop() closes the dialog and the waiting coroutine reads it.
            const std::optional<QString> invalid = MapSavedViewsSheet::validateName(field->text());
            error->setText(invalid.value_or(QString()));
            error->setVisible(invalid.has_value());
            if (invalid)
                return;
            *result = field->text().trimmed();
            Navigator::of(content)->pop(true);
        };
        auto *confirm = new CVButton(u"Save"_s, save);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        QObject::connect(field, &QLineEdit::returnPressed, content, save);
        // Deferred to the event loop, because the dialog is still being built here and its field
        // cannot take the focus yet.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return content;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    std::optional<QString> chosen = *result;
    co_return chosen;
}

// Starts a change the sheet guards itself inside.
void startSavedViewsTask(QCoro::Task<void> task)
{
    // A QCoro task starts at once and runs on when its Task object is dropped, so nothing here
    // waits for it. An exception that leaves it reaches no caller.
    [[maybe_unused]] QCoro::Task<void> running = std::move(task);
}

} // namespace

MapSavedViewsSheet::MapSavedViewsSheet(MapViewPreferencesStore *store, MapViewScope scope,
                                       MapViewPreferences current, OpenAction open, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_scope(std::move(scope))
    , m_current(std::move(current))
    , m_open(std::move(open))
    , m_name(new QLineEdit)
    , m_nameError(savedViewsLabel())
    , m_save(sheetButton(u"Save current view"_s, u"map-view-save"_s))
    , m_progress(new QProgressBar)
    , m_messageLabel(savedViewsLabel())
    , m_retry(sheetButton(u"Retry"_s, u"map-saved-views-retry"_s))
    , m_empty(savedViewsLabel(u"No saved map views yet."_s))
    , m_cards(new QVBoxLayout)
{
    setObjectName(u"map-saved-views"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->addWidget(CV::heading(this).label(u"Saved map views"_s, this), 1);
    QPushButton *close = sheetButton(u"Close"_s, u"map-saved-views-close"_s);
    close->setToolTip(u"Close saved map views"_s);
    connect(close, &QPushButton::clicked, this, &MapSavedViewsSheet::closeRequested);
    title->addWidget(close);
    layout->addLayout(title);
    layout->addWidget(savedViewsLabel(
        u"Your last map settings are remembered automatically. Save named views to quickly "
        "return to a location and its filters."_s));

    layout->addWidget(savedViewsLabel(u"View name"_s));
    m_name->setObjectName(u"map-view-name"_s);
    m_name->setPlaceholderText(u"Sydney fleet"_s);
    m_name->setMaxLength(kMaxNameLength);
    layout->addWidget(m_name);
    m_nameError->setObjectName(u"map-view-name-error"_s);
    m_nameError->hide();
    layout->addWidget(m_nameError);
    layout->addWidget(m_save);
    // An empty range turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(u"Updating saved map views"_s);
    layout->addWidget(m_progress);
    m_messageLabel->setObjectName(u"map-saved-views-message"_s);
    // A live region: assistive technology reads a new message at once.
    m_messageLabel->setAccessibleDescription(u"live"_s);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_retry);
    m_empty->setObjectName(u"map-saved-views-empty"_s);
    layout->addWidget(m_empty);
    m_cards->setSpacing(8);
    layout->addLayout(m_cards);
    layout->addStretch();

    connect(m_save, &QPushButton::clicked, this, [this] { startSavedViewsTask(save()); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy && m_document)
            startSavedViewsTask(save());
    });
    connect(m_retry, &QPushButton::clicked, this, [this] { startSavedViewsTask(load()); });
    // m_busy starts as true, so this first pass already shows the progress bar and locks the name
    // field; load() then runs up to its first suspension within the constructor.
    rebuild();
    startSavedViewsTask(load());
}

std::optional<QString> MapSavedViewsSheet::validateName(const QString &name)
{
    // The check covers the trimmed text, which is also what gets stored. A tab at either end is
    // trimmed away and accepted, but one between two letters is U+0009 and is rejected, as is
    // U+007F. Length is not checked here; the input fields limit it to kMaxNameLength.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return kNameRequired;
    for (QChar c : trimmed) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return kNameRequired;
    }
    return std::nullopt;
}

// Provider and map type are always listed; search, statuses and power appear only when they are
// set. Any provider other than "apple" or "google" reads as Mapbox. A Google road map with two
// statuses, no search and power "all" gives "Google Maps · Road · 2 status filters".
QString MapSavedViewsSheet::description(const MapViewPreferences &view)
{
    const MapViewPreferences::Fields &fields = view.fields();
    QStringList parts;
    if (fields.provider == u"apple"_s)
        parts.append(u"Apple Maps"_s);
    else if (fields.provider == u"google"_s)
        parts.append(u"Google Maps"_s);
    else
        parts.append(u"Mapbox"_s);
    parts.append(fields.satellite ? u"Satellite"_s : u"Road"_s);
    if (!fields.search.isEmpty())
        parts.append(u"Search: "_s + fields.search);
    if (const qsizetype count = fields.statuses.size(); count > 0)
        parts.append(QString::number(count) + u" status filter"_s + (count == 1 ? u""_s : u"s"_s));
    if (fields.power != u"all"_s)
        parts.append(u"Power filter"_s);
    return parts.join(u" · "_s);
}

// Rethrows the exception to sort it by type. AppException and std::logic_error texts reach the
// user as they are; anything else gets the general sentence. The pointer must not be null, so call
// this from a catch block with std::current_exception(). Being static, it also works after the
// sheet is gone.
QString MapSavedViewsSheet::message(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &error) {
        // The store's, and the format and state errors of views.
        return error.message();
    } catch (const std::logic_error &error) {
        return QString::fromUtf8(error.what());
    } catch (...) { }
    return u"Could not update your map view. Please try again."_s;
}

void MapSavedViewsSheet::begin()
{
    m_busy = true;
    m_message.reset();
    rebuild();
}

// Pass nothing for success. A new m_document must be in place before this call, because rebuild()
// draws the cards from it.
void MapSavedViewsSheet::finish(std::optional<QString> message)
{
    m_busy = false;
    m_message = std::move(message);
    rebuild();
}

// Loads the document, at first and again on Retry. A failure leaves m_document as it was, so after
// a failed first load it is empty and rebuild() offers Retry.
QCoro::Task<void> MapSavedViewsSheet::load()
{
    QPointer<MapSavedViewsSheet> self(this);
    begin();
    std::optional<QString> failure;
    QCoro::Task<MapViewDocument> loading = m_store->load(m_scope);
    try {
        MapViewDocument document = co_await std::move(loading);
        if (self)
            self->m_document = std::move(document);
    } catch (...) {
        failure = message(std::current_exception());
    }
    if (self)
        self->finish(failure);
}

// The second half of save, rename and remove: the caller has already run begin(), and this runs
// finish() if the sheet still exists. A failure keeps the former document, so the cards stay
// beside the message. Returns false when the sheet was destroyed, even if the store succeeded.
QCoro::Task<bool> MapSavedViewsSheet::change(QCoro::Task<MapViewDocument> operation)
{
    QPointer<MapSavedViewsSheet> self(this);
    std::optional<QString> failure;
    try {
        MapViewDocument document = co_await std::move(operation);
        if (self)
            self->m_document = std::move(document);
    } catch (...) {
        failure = message(std::current_exception());
    }
    if (!self)
        co_return false;
    const bool succeeded = !failure.has_value();
    finish(failure);
    co_return succeeded;
}

QCoro::Task<void> MapSavedViewsSheet::save()
{
    if (m_busy || !m_document)
        co_return;
    const std::optional<QString> invalid = validateName(m_name->text());
    m_nameError->setText(invalid.value_or(QString()));
    m_nameError->setVisible(invalid.has_value());
    if (invalid)
        co_return;
    QPointer<MapSavedViewsSheet> self(this);
    begin();
    QCoro::Task<MapViewDocument> creating
        = m_store->create(m_scope, m_name->text().trimmed(), m_current);
    QCoro::Task<bool> changing = change(std::move(creating));
    const bool saved = co_await std::move(changing);
    // After a failure the typed name stays for another try.
    if (self && saved)
        self->m_name->clear();
}

// Takes the view by value, as do rename() and remove(): begin() rebuilds the cards and a store
// result replaces m_document, so a reference into either could dangle during the await.
QCoro::Task<void> MapSavedViewsSheet::open(MapSavedView view)
{
    if (m_busy || !m_open)
        co_return;
    QPointer<MapSavedViewsSheet> self(this);
    begin();
    std::optional<QString> failure;
    QCoro::Task<void> opening = m_open(view.preferences);
    try {
        co_await std::move(opening);
    } catch (...) {
        failure = message(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        // m_busy stays true, so the buttons remain locked while the sheet closes. No member is
        // used after the signal, since a slot may destroy the sheet.
        Q_EMIT closeRequested();
        co_return;
    }
    finish(failure);
}

QCoro::Task<void> MapSavedViewsSheet::rename(MapSavedView view)
{
    if (m_busy)
        co_return;
    QPointer<MapSavedViewsSheet> self(this);
    QCoro::Task<std::optional<QString>> asking = askRenameName(this, view.name);
    const std::optional<QString> name = co_await std::move(asking);
    // m_busy is not set while the dialog is open, so another operation may have begun meanwhile;
    // it is tested again before begin(). remove() does the same after its question.
    if (!self || !name || self->m_busy)
        co_return;
    self->begin();
    QCoro::Task<MapViewDocument> renaming = self->m_store->rename(self->m_scope, view.id, *name);
    QCoro::Task<bool> changing = self->change(std::move(renaming));
    // The outcome is not needed here: change() has already shown the new name or the failure.
    co_await std::move(changing);
}

QCoro::Task<void> MapSavedViewsSheet::remove(MapSavedView view)
{
    if (m_busy)
        co_return;
    QPointer<MapSavedViewsSheet> self(this);
    const CVConfirmation question {u"Delete saved map view?"_s,
                                   u"Delete \u201c"_s + view.name + u"\u201d?"_s, u"Delete"_s};
    QCoro::Task<bool> asking = showCVConfirmDialog(this, question);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || self->m_busy)
        co_return;
    self->begin();
    QCoro::Task<MapViewDocument> removing = self->m_store->remove(self->m_scope, view.id);
    QCoro::Task<bool> changing = self->change(std::move(removing));
    co_await std::move(changing);
}

QWidget *MapSavedViewsSheet::card(const MapSavedView &view)
{
    auto *card = new QWidget;
    card->setObjectName(u"map-saved-view-"_s + view.id);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 8, 10, 8);
    QLabel *name = savedViewsLabel(view.name);
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    layout->addWidget(name);
    QLabel *details = savedViewsLabel(description(view.preferences));
    details->setWordWrap(false);
    layout->addWidget(details);
    auto *buttons = new QHBoxLayout;
    QPushButton *open = sheetButton(u"Open"_s, u"map-saved-view-open"_s);
    QPushButton *rename = sheetButton(u"Rename"_s, u"map-saved-view-rename"_s);
    QPushButton *remove = sheetButton(u"Delete"_s, u"map-saved-view-delete"_s);
    for (QPushButton *button : {open, rename, remove}) {
        // Set once for the card's whole life: begin() and finish() each rebuild the cards, so the
        // state does not go stale.
        button->setEnabled(!m_busy);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(open, &QPushButton::clicked, this,
            [this, view] { startSavedViewsTask(this->open(view)); });
    connect(rename, &QPushButton::clicked, this,
            [this, view] { startSavedViewsTask(this->rename(view)); });
    connect(remove, &QPushButton::clicked, this,
            [this, view] { startSavedViewsTask(this->remove(view)); });
    return card;
}

void MapSavedViewsSheet::rebuild()
{
    const bool ready = !m_busy && m_document.has_value();
    m_name->setEnabled(ready);
    m_save->setEnabled(ready);
    m_progress->setVisible(m_busy);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    // Retry is for a failed load only; once a document exists, a failed change shows just its
    // message above the cards.
    m_retry->setVisible(m_message.has_value() && !m_document);
    m_retry->setEnabled(!m_busy);
    m_empty->setVisible(m_document && m_document->views().isEmpty());
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        // begin() runs inside the click of a card's own Open button, so the card must outlive the
        // signal and is deleted later. takeAt() hands over the layout item, which does not own the
        // widget, so the two are released separately.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!m_document)
        return;
    for (const MapSavedView &view : m_document->views())
        m_cards->addWidget(card(view));
}

QCoro::Task<void> showMapSavedViewsSheet(QWidget *context, MapViewPreferences current,
                                         MapSavedViewsSheet::OpenAction open, MapViewScope scope,
                                         MapViewPreferencesStore *store)
{
    // The builder and the sheet get their own copies of the view, scope and action; the store is
    // passed as a plain pointer and must outlive the sheet.
    const CVBuilder build = [=](QWidget *parent) {
        auto *sheet = new MapSavedViewsSheet(store, scope, current, open, parent);
        QObject::connect(sheet, &MapSavedViewsSheet::closeRequested, sheet,
                         [sheet] { Navigator::of(sheet)->maybePop(); });
        return sheet;
    };
    constexpr double kMaxHeight = 0.88;
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, build, {}, kMaxHeight);
    co_await std::move(sheet);
}
