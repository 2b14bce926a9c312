/*
 * Applies one action to a list of rules in turn, and lets the user pick the assets that rules are
 * copied to. For a bulk action, a MaintenanceRuleBulkRun keeps the position and the outcome while
 * the progress dialog's start() drives it, showing a summary if something failed. The run is
 * shared with runMaintenanceRuleBulk(), which reads the result from it after the dialog is gone.
 * The copy dialog keeps its ticks, loaded choices and error text apart from its widgets, and
 * refresh() redraws from them after a change. Both dialogs are shown before their work starts.
 */
#include "app/maintenance/rules/maintenance_rule_bulk.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The most assets that can be ticked at once. setTicked() enforces it, and refresh() disables the
// remaining boxes when it is reached.
constexpr qsizetype kMostCopyTargets = 100;

QString rulesWord(qsizetype count)
{
    return count == 1 ? QStringLiteral("rule") : QStringLiteral("rules");
}

} // namespace

MaintenanceRuleBulkRun::MaintenanceRuleBulkRun(QList<MaintenanceRecord> records)
    : m_records(std::move(records))
{ }

// Files the current record as done and moves on. The id has to be read before the index changes,
// as current() would then mean the next record.
void MaintenanceRuleBulkRun::succeeded()
{
    m_result.done.insert(current().id);
    ++m_index;
}

// Files the current record as failed and moves on, whatever the error. The answer is true only for
// the first expired session of the run, so the caller reports it once; later ones find m_expired
// set and answer false.
bool MaintenanceRuleBulkRun::failed(std::exception_ptr error)
{
    const QString message = maintenanceErrorMessage(error);
    m_result.failures.append({current().id, message});
    ++m_index;
    const std::optional<MaintenanceException> known = asMaintenanceException(error);
    if (!known || !known->sessionExpired() || m_expired)
        return false;
    m_expired = message;
    return true;
}

// Files a record as failed without trying it, with the message of the expired session. If the
// third of five records meets the expiry, the fourth and fifth are filed here with that same
// message.
void MaintenanceRuleBulkRun::failedUnsent()
{
    m_result.failures.append({current().id, m_expired.value_or(maintenanceFallbackMessage())});
    ++m_index;
}

// The share of records dealt with, failures included: 2 of 8 gives 0.25. An empty run has no
// share, which also avoids dividing by zero.
std::optional<double> MaintenanceRuleBulkRun::fraction() const
{
    if (m_records.isEmpty())
        return std::nullopt;
    return double(m_index) / double(m_records.size());
}

QString MaintenanceRuleBulkRun::progressLine() const
{
    const qsizetype total = m_records.size();
    // Counts the record being worked on, so a run of three starts at "1 of 3". After the last one
    // the index is 3 and the minimum holds the text at "3 of 3" instead of "4 of 3".
    QString line = QString::number(std::min(m_index + 1, total)) + QStringLiteral(" of ")
        + QString::number(total);
    // Once finished there is no current record to name, so finished() must be tested before
    // current() is used.
    if (!finished() && !current().title.isEmpty())
        line += QStringLiteral(" \u00b7 ") + current().title;
    return line;
}

QString MaintenanceRuleBulkRun::failureTitle(const QString &id) const
{
    for (const MaintenanceRecord &record : m_records)
        if (record.id == id)
            return record.title + QStringLiteral(": ");
    // Used for an id that is not among the run's records, so that the message still has a heading.
    return QStringLiteral("Rule: ");
}

MaintenanceRuleBulkProgress::MaintenanceRuleBulkProgress(
    QString title, QString donePhrase, std::shared_ptr<MaintenanceRuleBulkRun> run,
    std::function<QCoro::Task<void>(MaintenanceRecord)> action,
    std::function<void()> onSessionExpired, QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_donePhrase(std::move(donePhrase))
    , m_run(std::move(run))
    , m_action(std::move(action))
    , m_onSessionExpired(std::move(onSessionExpired))
{
    setObjectName(QStringLiteral("maintenance-bulk-progress"));
    // The fixed width less the two side margins of 24 leaves 420 for the contents, the width
    // refresh() shortens the progress line to.
    setFixedWidth(468);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 24, 24, 24);
    m_layout->setSpacing(12);
    m_title = maintenanceRuleLabel(title, this, 16, 600);
    m_layout->addWidget(m_title);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_layout->addWidget(m_bar);
    m_line = maintenanceRuleLabel(QString(), this, 11.5);
    m_layout->addWidget(m_line);
    refresh();
}

void MaintenanceRuleBulkProgress::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed while the run is going, so it neither closes the dialog nor travels on
    // to a parent. It closes the dialog once the summary is shown.
    if (event->key() == Qt::Key_Escape && !showsSummary()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    MaintenanceRuleDialogCard::keyPressEvent(event);
}

void MaintenanceRuleBulkProgress::refresh()
{
    const std::optional<double> fraction = m_run->fraction();
    // The bar works in thousandths, so 0.25 becomes 250. Without a fraction the range is 0 to 0,
    // which Qt draws as a busy bar.
    m_bar->setRange(0, fraction ? 1000 : 0);
    m_bar->setValue(fraction ? int(*fraction * 1000) : 0);
    const QString line = m_run->progressLine();
    // A long rule title is cut with an ellipsis to fit the card; the tooltip keeps the full line.
    m_line->setText(m_line->fontMetrics().elidedText(line, Qt::ElideRight, 420));
    m_line->setToolTip(line);
}

// Works through the records strictly one after another, each action ending before the next begins.
// A failure does not stop the run, but an expired session keeps the rest from being sent.
QCoro::Task<void> MaintenanceRuleBulkProgress::start()
{
    // The dialog can be deleted while an action is awaited. This pointer lives in the coroutine,
    // so it can still be tested then, before a member is touched.
    QPointer<MaintenanceRuleBulkProgress> self(this);
    while (!m_run->finished()) {
        if (m_run->expiredMessage()) {
            m_run->failedUnsent();
            refresh();
            continue;
        }
        // A copy, so the record handed to the action does not depend on the run's list during the
        // wait.
        const MaintenanceRecord record = m_run->current();
        std::exception_ptr error;
        try {
            co_await m_action(record);
        } catch (...) {
            // The exception is kept and dealt with after the handler, once it is known that the
            // dialog still exists.
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (!error)
            m_run->succeeded();
        else if (m_run->failed(error) && m_onSessionExpired)
            m_onSessionExpired();
        refresh();
    }
    // With no failures the dialog closes by itself. An empty list takes this path too, as the loop
    // never runs.
    if (m_run->result().failures.isEmpty())
        close();
    else
        showSummary();
}

// Turns the progress card into a report: the bar and line are hidden, and the results are added to
// the same layout below the title.
void MaintenanceRuleBulkProgress::showSummary()
{
    m_summary = true;
    m_title->setText(QStringLiteral("Some rules were not changed"));
    m_bar->hide();
    m_line->hide();
    const MaintenanceBulkResult &result = m_run->result();
    // The line about successes is left out when every record failed.
    if (!result.done.isEmpty()) {
        auto *row = new QHBoxLayout;
        auto *check = new QLabel(this);
        check->setPixmap(
            maintenanceIcon(QStringLiteral("check_circle"), QColor(0xFF1E8449), 18).pixmap(18));
        row->addWidget(check);
        row->addWidget(maintenanceRuleLabel(
                           QString::number(result.done.size()) + u' ' + m_donePhrase + u'.', this),
                       1);
        m_layout->addLayout(row);
    }
    auto *still
        = maintenanceRuleLabel(QString::number(result.failures.size())
                                   + QStringLiteral(" still selected so you can try again:"),
                               this);
    still->setWordWrap(true);
    m_layout->addWidget(still);
    // Made without a parent, because the scroll area takes ownership of it in setWidget() below.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    for (const auto &[id, message] : result.failures) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(list);
        icon->setPixmap(
            maintenanceIcon(QStringLiteral("error_outline"), QColor(0xFFC0392B), 16).pixmap(16));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new QLabel(list);
        // The rule's id in the name tells the failure rows apart.
        text->setObjectName(QStringLiteral("maintenance-bulk-failure-") + id);
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        // The label is rich text for the bold title, so both parts are escaped. A title such as
        // "Load < 5" would otherwise be read as the start of a tag.
        text->setText(QStringLiteral("<b>") + m_run->failureTitle(id).toHtmlEscaped()
                      + QStringLiteral("</b>") + message.toHtmlEscaped());
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // A long list of failures scrolls within this height, so the Done button stays within reach.
    scroll->setMaximumHeight(240);
    m_layout->addWidget(scroll);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("maintenance-bulk-done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] { close(); });
    m_layout->addWidget(done, 0, Qt::AlignRight);
    // The card has lost its bar and gained rows, so its size is worked out anew.
    adjustSize();
}

QCoro::Task<MaintenanceBulkResult>
runMaintenanceRuleBulk(QWidget *context, QString title, QString donePhrase,
                       QList<MaintenanceRecord> records,
                       std::function<QCoro::Task<void>(MaintenanceRecord)> action,
                       std::function<void()> onSessionExpired)
{
    // The run outlives its dialog, which its route deletes on closing.
    auto run = std::make_shared<MaintenanceRuleBulkRun>(std::move(records));
    // The dialog gets a copy of the shared pointer, so this coroutine still holds the run after
    // the dialog is deleted.
    auto *dialog = new MaintenanceRuleBulkProgress(std::move(title), std::move(donePhrase), run,
                                                   std::move(action), std::move(onSessionExpired));
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-bulk-progress"), false);
    // The dialog is already up, which matters because an empty run closes it straight away. The
    // returned task is dropped: a QCoro coroutine starts at once and carries on without it. What
    // is awaited is the dialog's end.
    dialog->start();
    co_await shown;
    const MaintenanceBulkResult result = run->result();
    co_return result;
}

// Text for the save button. Each rule is made once per asset, so 3 rules and 4 assets give "Create
// 12 rules", and 1 and 1 give "Create 1 rule". With no asset ticked it is just "Copy".
QString maintenanceCopyRulesLabel(qsizetype rules, qsizetype assets)
{
    if (assets == 0)
        return QStringLiteral("Copy");
    return QStringLiteral("Create ") + QString::number(rules * assets) + u' '
        + rulesWord(rules * assets);
}

MaintenanceCopyRulesDialog::MaintenanceCopyRulesDialog(
    qsizetype count, std::function<QCoro::Task<QList<MaintenanceChoice>>()> loader,
    std::function<void()> onSessionExpired, QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_count(count)
    , m_load(std::move(loader))
    , m_onSessionExpired(std::move(onSessionExpired))
{
    setObjectName(QStringLiteral("maintenance-bulk-copy"));
    setFixedWidth(508);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(maintenanceRuleLabel(QStringLiteral("Copy ") + QString::number(count) + u' '
                                               + rulesWord(count) + QStringLiteral(" to assets"),
                                           this, 16, 600));
    // refresh() picks these pages by index, so they must be added in this order: 0 the spinner, 1
    // the error with Retry, 2 the asset list.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(maintenanceSpinner(m_pages));

    auto *failed = new QWidget(m_pages);
    auto *failedRow = new QHBoxLayout(failed);
    auto *icon = new QLabel(failed);
    icon->setPixmap(
        maintenanceIcon(QStringLiteral("error_outline"), QColor(0xFFC0392B), 18).pixmap(18));
    failedRow->addWidget(icon);
    m_error = maintenanceRuleLabel(QString(), failed);
    m_error->setWordWrap(true);
    failedRow->addWidget(m_error, 1);
    auto *retry = new QPushButton(QStringLiteral("Retry"), failed);
    // Retry runs the same load() as the first attempt; ticks already made are kept.
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    failedRow->addWidget(retry);
    m_pages->addWidget(failed);

    auto *ready = new QWidget(m_pages);
    auto *column = new QVBoxLayout(ready);
    column->setContentsMargins(0, 0, 0, 0);
    auto *note = maintenanceRuleLabel(
        QStringLiteral("Each rule is copied to every asset you tick. Starting values are not "
                       "copied; each copy counts from its asset\u2019s own meter."),
        ready, 12.5);
    note->setWordWrap(true);
    column->addWidget(note);
    m_search = new QLineEdit(ready);
    m_search->setObjectName(QStringLiteral("maintenance-bulk-copy-search"));
    m_search->setPlaceholderText(QStringLiteral("Search assets"));
    column->addWidget(m_search);
    m_list = new QListWidget(ready);
    m_list->setMaximumHeight(300);
    column->addWidget(m_list);
    m_none = maintenanceRuleLabel(QStringLiteral("No assets match."), ready);
    column->addWidget(m_none);
    auto *divider = new QFrame(ready);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_active = new QCheckBox(QStringLiteral("Start the copies active"), ready);
    m_active->setObjectName(QStringLiteral("maintenance-bulk-copy-active"));
    m_active->setChecked(true);
    column->addWidget(m_active);
    m_pages->addWidget(ready);
    layout->addWidget(m_pages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(cancel);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("maintenance-bulk-copy-save"));
    m_save->setIcon(maintenanceIcon(QStringLiteral("content_copy"), CV::ink(this), 18));
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The ticked ids and the active choice travel as one typed value, and
        // showMaintenanceCopyRules() tells a confirmed choice from a dismissal by that type.
        close(QVariant::fromValue(MaintenanceRuleCopy {m_ticked, m_active->isChecked()}));
    });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // The asset is found by the id stored in the item, not by its row, since a search changes
        // which rows are listed.
        setTicked(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    });
    // Nothing is loaded yet, so this first call shows the spinner and a disabled "Copy" button.
    refresh();
}

// Keeps the ticked ids in the order they were ticked, without duplicates. They are held apart from
// the list, so a tick survives a search that hides its row.
void MaintenanceCopyRulesDialog::setTicked(const QString &id, bool ticked)
{
    const bool was = m_ticked.contains(id);
    // With 100 assets ticked, another is not added, and the refresh below draws its box unticked
    // again.
    if (ticked && !was && m_ticked.size() < kMostCopyTargets)
        m_ticked.append(id);
    else if (!ticked && was)
        m_ticked.removeAll(id);
    refresh();
}

QCoro::Task<void> MaintenanceCopyRulesDialog::load()
{
    QPointer<MaintenanceCopyRulesDialog> self(this);
    // Clearing the old error and choices first brings the spinner back, on a retry as well.
    m_error->clear();
    m_choices.reset();
    refresh();
    std::exception_ptr error;
    QList<MaintenanceChoice> loaded;
    try {
        loaded = co_await m_load();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        const std::optional<MaintenanceException> known = asMaintenanceException(error);
        if (known && known->sessionExpired() && m_onSessionExpired)
            m_onSessionExpired();
        if (self) {
            m_error->setText(maintenanceErrorMessage(error));
            refresh();
        }
        co_return;
    }
    if (!self)
        co_return;
    // An empty answer still sets the choices, so the list page appears with its "No assets match."
    // note instead of a lasting spinner.
    m_choices = loaded;
    refresh();
}

void MaintenanceCopyRulesDialog::refresh()
{
    // The error text doubles as the failure flag, and it wins over loaded choices. With neither an
    // error nor choices, the spinner is shown.
    const bool failed = !m_error->text().isEmpty();
    m_pages->setCurrentIndex(failed ? 1 : (m_choices ? 2 : 0));
    m_save->setText(maintenanceCopyRulesLabel(m_count, m_ticked.size()));
    m_save->setEnabled(!m_ticked.isEmpty());
    if (!m_choices)
        return;
    // Spaces around the query and its case are ignored, so " PUMP " finds "Water pump 2". An empty
    // query lists every asset.
    const QString query = m_search->text().trimmed().toLower();
    // Setting an item's data and check state emits itemChanged, which would lead through
    // setTicked() back into this method while the list is being filled.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const bool full = m_ticked.size() >= kMostCopyTargets;
    for (const MaintenanceChoice &choice : *m_choices) {
        if (!query.isEmpty() && !choice.label.toLower().contains(query))
            continue;
        auto *item = new QListWidgetItem(choice.label, m_list);
        item->setData(Qt::UserRole, choice.id);
        const bool ticked = m_ticked.contains(choice.id);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        // At the limit only the unticked rows are disabled; the ticked ones stay usable, so the
        // user can free a place.
        if (full && !ticked)
            flags &= ~Qt::ItemIsEnabled;
        item->setFlags(flags);
    }
    // The note and the list take turns, so an empty list box is not shown.
    m_none->setVisible(m_list->count() == 0);
    m_list->setVisible(m_list->count() > 0);
}

QCoro::Task<std::optional<MaintenanceRuleCopy>>
showMaintenanceCopyRules(QWidget *context, MaintenanceCopyRulesRequest request,
                         std::function<void()> onSessionExpired)
{
    auto *dialog = new MaintenanceCopyRulesDialog(request.count, std::move(request.loadTargets),
                                                  std::move(onSessionExpired));
    QCoro::Task<QVariant> shown
        = showMaintenanceRuleDialog(context, dialog, QStringLiteral("maintenance-bulk-copy"));
    // Started once the dialog is up and not awaited, so the user sees the spinner and can cancel
    // while the assets load.
    dialog->load();
    const QVariant chosen = co_await shown;
    // Any value of another type, such as the empty one of a dismissed dialog, counts as no choice.
    // Testing the type also keeps a dismissal from passing as a copy to no assets.
    if (chosen.metaType() == QMetaType::fromType<MaintenanceRuleCopy>())
        co_return chosen.value<MaintenanceRuleCopy>();
    co_return std::nullopt;
}
