/*
 * Runs a modal picker dialog whose rows and saving come from a subclass. `build` lays out the
 * parts, typing in the search field rebuilds the rows through `fillRows`, and `refresh` derives
 * what is enabled from the saving and failed flags and the subclass's choice. Apply runs `_apply`,
 * which awaits `save` and then either accepts the dialog or shows the error. Separately, the
 * `active` notifier can close the dialog at any moment, even during a save, so `_apply` checks
 * again after its wait before it touches anything.
 */
#include "app/live_map/actions/map_assignment_picker.h"

#include "app/asset_control/records/asset_control_records.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxHeight = 680;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text shows a title or error containing something like "<b>" literally instead of as
    // formatting.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

QStringList MapAssignmentPicker::searchTerms(const QString &search)
{
    static const QRegularExpression whitespace(u"\\s+"_s);
    // "  North  Yard " gives "north" and "yard"; a blank search gives an empty list.
    return search.trimmed().toLower().split(whitespace, Qt::SkipEmptyParts);
}

// Only `text` is lower-cased here, so the terms must already be, as `searchTerms` leaves them.
// With no terms everything matches, which is how an empty search lists all choices.
bool MapAssignmentPicker::matches(const QString &text, const QStringList &terms)
{
    const QString lower = text.toLower();
    return std::all_of(terms.begin(), terms.end(),
                       [&lower](const QString &term) { return lower.contains(term); });
}

QString MapAssignmentPicker::withHint(const QString &message, const QString &hint)
{
    return message.isEmpty() ? hint : message + u'\n' + hint;
}

MapAssignmentPicker::MapAssignmentPicker(ValueNotifier<bool> *active, Keys keys, QWidget *parent)
    : QDialog(parent)
    , m_active(active)
    , m_keys(std::move(keys))
{
    setObjectName(m_keys.prefix + u"-picker"_s);
    setModal(true);
    setMaximumWidth(m_keys.maxWidth);
    // The minimum never exceeds the maximum: a `maxWidth` of 520 gives 440, one of 400 gives 400.
    setMinimumWidth(std::min(m_keys.maxWidth, 440));
    if (m_active)
        m_active->addListener(this, [this] { activeChanged(); });
    // The destructor completes the latch too, so a waiter is released even when the dialog is
    // destroyed without finishing.
    connect(this, &QDialog::finished, this, [this] { m_closed->complete(); });
}

MapAssignmentPicker::~MapAssignmentPicker()
{
    m_closed->complete();
}

bool MapAssignmentPicker::active() const
{
    return m_active && m_active->value();
}

QString MapAssignmentPicker::errorText() const
{
    // The label keeps its old text while hidden, so visibility decides whether there is an error
    // to report.
    return m_error && m_error->isVisible() ? m_error->text() : QString();
}

// Must run from the subclass's constructor, not this base's: it ends in `refreshRows`, which calls
// the pure virtual `fillRows`, and that needs the subclass's own data in place.
void MapAssignmentPicker::build(const QString &title, const QString &explanation, QWidget *summary)
{
    setWindowTitle(title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = new QWidget(this);
    m_surface->setObjectName(m_keys.prefix + u"-picker-surface"_s);
    m_surface->setMaximumHeight(kMaxHeight);
    outer->addWidget(m_surface);
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(20, 18, 20, 16);

    QLabel *heading = plainLabel(title, m_surface);
    heading->setObjectName(m_keys.prefix + u"-title"_s);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(explanation, m_surface));

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(m_surface);
    m_search->setObjectName(m_keys.prefix + u"-search"_s);
    m_search->setPlaceholderText(m_keys.searchLabel);
    m_search->setAccessibleName(m_keys.searchLabel);
    m_search->addAction(QIcon::fromTheme(u"edit-find"_s), QLineEdit::LeadingPosition);
    m_clear = new QToolButton(m_surface);
    m_clear->setText(u"✕"_s);
    m_clear->setToolTip(m_keys.clearTooltip);
    m_clear->setAccessibleName(m_keys.clearTooltip);
    m_clear->hide();
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    layout->addLayout(searchRow);
    // Clearing through the button also arrives here, so the button hides itself and the full list
    // returns.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_clear->setVisible(!m_search->text().isEmpty());
        refreshRows();
    });
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    if (summary)
        layout->addWidget(summary);

    m_error = plainLabel(QString(), m_surface);
    m_error->setObjectName(m_keys.prefix + u"-error"_s);
    m_error->setStyleSheet(u"color: #C0392B;"_s);
    m_error->setAccessibleDescription(u"alert"_s);
    m_error->hide();
    layout->addWidget(m_error);

    auto *scroll = new QScrollArea(m_surface);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    scroll->setMinimumHeight(220);
    layout->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    m_progress = new QProgressBar(m_surface);
    // An empty range makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(m_keys.savingLabel);
    m_progress->hide();
    m_cancel = new QPushButton(u"Cancel"_s, m_surface);
    m_cancel->setObjectName(m_keys.prefix + u"-cancel"_s);
    m_apply = new QPushButton(u"Apply"_s, m_surface);
    m_apply->setObjectName(m_keys.prefix + u"-apply"_s);
    m_apply->setDefault(true);
    footer->addWidget(m_progress);
    footer->addWidget(m_cancel);
    footer->addWidget(m_apply);
    layout->addLayout(footer);
    connect(m_cancel, &QPushButton::clicked, this, &MapAssignmentPicker::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { _apply(); });

    refreshRows();
    // Covers a notifier that is missing or was already false before the dialog was built.
    if (!active())
        scheduleClose();
}

// Empties the layout and fills it again. Only widgets placed directly in `rows` are deleted, so
// `fillRows` should add each row as a widget, not as a nested layout. The trailing stretch has no
// widget, and deleting null does nothing.
void MapAssignmentPicker::refreshRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    fillRows(m_rows, searchTerms(m_search->text()));
    // Keeps a short list at the top instead of spreading its rows over the height.
    m_rows->addStretch();
    refresh();
}

void MapAssignmentPicker::refresh()
{
    m_search->setEnabled(!m_saving);
    m_clear->setEnabled(!m_saving);
    m_progress->setVisible(m_saving);
    m_cancel->setEnabled(!m_saving);
    m_apply->setText(m_saving ? u"Saving…"_s : u"Apply"_s);
    m_apply->setEnabled(!m_saving && !m_saveFailed && choiceMade());
    // Direct children are enough, since the widgets inside a row are disabled along with it.
    for (QWidget *row :
         m_rows->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        row->setEnabled(!m_saving);
}

void MapAssignmentPicker::reject()
{
    // A save in flight cannot be walked away from: its outcome must show.
    if (m_saving)
        return;
    QDialog::reject();
}

void MapAssignmentPicker::activeChanged()
{
    if (!active())
        scheduleClose();
}

// `m_closing` is never reset, so later calls do nothing and `_apply` refuses to start. The surface
// is hidden at once, while the dialog itself closes from the event loop through `done`, which
// skips the saving guard in `reject`.
void MapAssignmentPicker::scheduleClose()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_surface)
        m_surface->hide();
    // Never closed while the change that made it stale is still running.
    QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
}

QCoro::Task<> MapAssignmentPicker::_apply()
{
    if (m_saving || m_saveFailed || m_closing || !active() || !choiceMade())
        co_return;
    // The dialog can be destroyed while the save is awaited; this pointer then turns null.
    const QPointer<MapAssignmentPicker> self(this);
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    m_saving = true;
    m_error->hide();
    refresh();
    std::exception_ptr failure;
    try {
        co_await save();
    } catch (...) {
        // Only stored here, because no member may be used before the check that the dialog still
        // exists.
        failure = std::current_exception();
    }
    // `self` is tested first, so the members are not read once the dialog is gone. On a stale
    // dialog `m_saving` stays set, which keeps Apply and Cancel disabled until the scheduled
    // close.
    if (!self || m_closing || !active())
        co_return;
    m_saving = false;
    // Accepted therefore means that `save` ended without throwing.
    if (!failure) {
        accept();
        co_return;
    }
    m_saveFailed = true;
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        // An asset-control failure gets the subclass's wording for that error; any other exception
        // gets the text for an unconfirmed outcome.
        m_error->setText(saveError(error));
    } catch (...) {
        m_error->setText(unconfirmedError());
    }
    m_error->show();
    // Runs after both flags have changed, so Cancel and the search field work again while Apply
    // stays disabled.
    refresh();
}
