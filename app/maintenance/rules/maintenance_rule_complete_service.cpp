/*
 * Shows a dialog for recording one coming service of a meter rule as done and choosing how the
 * next one is counted. A freshly loaded record is parsed into points sorted by due reading, and
 * the dialog draws its scrolling body from its members: rebuild() discards the old widgets and
 * makes new ones whenever the state changes. Input arrives through select(), setNextFrom() and
 * save(), which update members and then rebuild. save() does nothing until load() has succeeded,
 * and both are coroutines that may resume after the dialog is gone. The function at the end shows
 * the dialog, starts the load and returns the closing text, if any.
 */
#include "app/maintenance/rules/maintenance_rule_complete_service.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Green belongs to the save button and the "current" choice, blue to the meter tile and the
// "scheduled" choice, amber to due readings.
const QColor kCompletedGreen(0xFF16A34A);
const QColor kBlue(0xFF2563EB);
const QColor kDueSoonAmber(0xFFD97706);

// Missing, non-numeric, NaN and infinite values all become none. Besides keeping such figures off
// the screen, this keeps NaN out of the due readings, which the sort in
// maintenanceCompletePoints() could not order consistently.
std::optional<double> finiteNumberOf(const MaintenanceValue &value)
{
    if (!value.isNumber() || !std::isfinite(value.toReal()))
        return std::nullopt;
    return value.toReal();
}

// The numbered disc is a 22 by 22 label whose corner radius of 11 is half its side; change one
// without the other and it is no longer a circle.
QWidget *stepHeading(int number, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 12);
    auto *disc = new QLabel(QString::number(number), row);
    disc->setFixedSize(22, 22);
    disc->setAlignment(Qt::AlignCenter);
    const QColor accent = maintenanceAccent(parent);
    disc->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:11px;font-weight:700")
                            .arg(accent.name(), CV::onColour(accent).name()));
    line->addWidget(disc);
    line->addWidget(maintenanceRuleWrapped(title, row, 13.5, 700), 1);
    return row;
}

// Returns bare style declarations, so the caller must wrap them in a selector and braces. The
// alpha goes into the colour name itself, which is why HexArgb is needed: a fill of 0.08 on kBlue
// becomes "#142563eb", while the plain name() would drop the alpha and paint a solid blue.
QString tinted(const QColor &colour, qreal fill, qreal border, int width)
{
    QColor a = colour;
    a.setAlphaF(fill);
    QColor b = colour;
    b.setAlphaF(border);
    return QStringLiteral("background:%1;border:%3px solid %2;border-radius:10px")
        .arg(a.name(QColor::HexArgb), b.name(QColor::HexArgb))
        .arg(width);
}

} // namespace

// Serves both as the text of the radio button and as the start of the message save() closes with.
// An interval that was missing in the record counts as 0 here and is shown as a reading of 0, not
// as a dash.
QString MaintenanceCompletePoint::label() const
{
    return reading(interval) + QStringLiteral(" service");
}

QString MaintenanceCompletePoint::reading(std::optional<double> value) const
{
    return value ? maintenanceReading(MaintenanceValue(*value), kind) : kMaintenanceNoValue;
}

// Entries that are not maps or have a blank id are skipped, because the id is what selection and
// saving work with. Missing figures do not drop an entry: they stay empty and the dialog shows
// less for it.
QList<MaintenanceCompletePoint> maintenanceCompletePoints(const MaintenanceRecord &rule)
{
    QList<MaintenanceCompletePoint> points;
    for (const MaintenanceValue &entry : rule.data[u"early_points"].items()) {
        if (!entry.isMap())
            continue;
        MaintenanceCompletePoint point;
        // The blank test uses a trimmed copy, but the id is stored as it came, so that it still
        // matches when it is compared and sent back.
        point.id = maintenanceText(entry[u"interval_id"]);
        if (point.id.trimmed().isEmpty())
            continue;
        point.kind = maintenanceText(entry[u"kind"]);
        point.interval = finiteNumberOf(entry[u"interval"]).value_or(0);
        point.due = finiteNumberOf(entry[u"due"]);
        point.current = finiteNumberOf(entry[u"current"]);
        point.nextIfCurrent = finiteNumberOf(entry[u"next_due_if_current"]);
        point.nextIfScheduled = finiteNumberOf(entry[u"next_due_if_scheduled"]);
        // Tests that the key is there, not that it holds a number. A key with a null value
        // therefore means "figures were sent, but not this one", and no next reading is worked out
        // locally for it.
        point.hasNextDue = entry.contains(u"next_due_if_current");
        points.append(point);
    }
    // A point without a due reading counts as infinitely far off and sorts last: due readings of
    // 500, none and 250 come out as 250, 500, none. The sort is stable, so equal ones keep the
    // order of the record. load() relies on the first point being the soonest.
    std::stable_sort(points.begin(), points.end(), [](const auto &a, const auto &b) {
        return a.due.value_or(std::numeric_limits<double>::infinity())
            < b.due.value_or(std::numeric_limits<double>::infinity());
    });
    return points;
}

// Builds a list in which even positions are plain text and odd positions are bold, an order
// steps() depends on. For a due reading of 1,250 h and an interval of 250 h with no figures sent,
// "scheduled" reads: Original schedule was 1,250 h. Next 250 h service will be due at 1,500 h.
// Here "1,250 h", "250 h" and "1,500 h" sit at positions 1, 3 and 5.
QStringList maintenanceCompleteExample(const MaintenanceCompletePoint &point, const QString &mode)
{
    std::optional<double> next;
    QStringList parts;
    if (mode == u"current") {
        if (!point.current)
            return {};
        parts = {QStringLiteral("Meter is at "), point.reading(point.current),
                 QStringLiteral(" now")};
        // The sent figure wins, even when it is empty; the sum of meter and interval is used only
        // if no next-due figures were sent. A meter at 1,100 with an interval of 250 then gives
        // 1,350.
        next = point.hasNextDue ? point.nextIfCurrent
                                : std::optional(*point.current + point.interval);
    } else {
        if (!point.due)
            return {};
        // The empty third part is a plain slot for the full stop or ". Next " appended below.
        // Without it that text would be added to the bold reading.
        parts = {QStringLiteral("Original schedule was "), point.reading(point.due), QString()};
        // Figures from the platform without this one say nothing of the
        // next service.
        next
            = point.hasNextDue ? point.nextIfScheduled : std::optional(*point.due + point.interval);
    }
    // With no next reading the sentence ends after the first reading, giving three parts instead
    // of seven.
    if (!next) {
        parts.last() += u'.';
        return parts;
    }
    parts.last() += QStringLiteral(". Next ");
    parts << point.reading(point.interval) << QStringLiteral(" service will be due at ")
          << point.reading(next) << QStringLiteral(".");
    return parts;
}

// Builds the fixed frame of header, scroll area and footer. Only the contents of m_body change
// afterwards, along with the text, icon and enabled state of the footer buttons.
MaintenanceCompleteServiceDialog::MaintenanceCompleteServiceDialog(
    MaintenanceCompleteServiceRequest request, std::function<void(std::exception_ptr)> onError,
    QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_request(std::move(request))
    , m_onError(std::move(onError))
{
    setObjectName(QStringLiteral("maintenance-complete-service"));
    setMaximumWidth(780);
    setMinimumSize(600, 620);
    // The card itself can take focus by Tab or click, so that keys such as Escape reach
    // keyPressEvent() while no field has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 18, 18, 14);
    auto *tile = new QLabel(header);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(
        maintenanceIcon(QStringLiteral("home_repair_service"), maintenanceAccent(this), 22)
            .pixmap(22));
    headerRow->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->addWidget(maintenanceRuleWrapped(QStringLiteral("Record a service"), header, 17, 700));
    titles->addWidget(
        maintenanceRuleWrapped(QStringLiteral("Mark a service as completed before it was due."),
                               header, 12.5, 400, CV::muted(this)));
    headerRow->addLayout(titles, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("maintenance-complete-close"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(this), 18));
    // The base class is named because a plain close would mean the local button here. Closing is
    // refused during a save, so the dialog stays to report how the save ended.
    connect(close, &QToolButton::clicked, this, [this] {
        if (!m_saving)
            MaintenanceRuleDialogCard::close();
    });
    headerRow->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(24, 20, 24, 24);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches auto-fill on for the widget it is given, so it has to be
    // switched off after that call; done before, it would have no effect.
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 16);
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("maintenance-complete-cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            MaintenanceRuleDialogCard::close();
    });
    footer->addWidget(m_cancel);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("maintenance-complete-save"));
    m_save->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;"
                                         "padding:8px 16px;font-weight:600}"
                                         "QPushButton:disabled{background:%2}")
                              .arg(kCompletedGreen.name(), CV::border(this).name()));
    // The returned task is dropped: QCoro starts a task at once and it runs on without being
    // awaited. save() guards itself against a second click.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    footer->addWidget(m_save);
    layout->addLayout(footer);
    resize(720, 640);
    // Must come last, since rebuild() uses m_body, m_save and m_cancel without checking them. With
    // no record loaded yet it shows the spinner and a disabled save button.
    rebuild();
}

// Looks the selected id up afresh on each call. Null means that nothing is selected or the id is
// not in m_points. The pointer leads into m_points, so it must not be kept across a co_await,
// where load() could replace the list.
const MaintenanceCompletePoint *MaintenanceCompleteServiceDialog::point() const
{
    for (const MaintenanceCompletePoint &point : m_points)
        if (m_selected && point.id == *m_selected)
            return &point;
    return nullptr;
}

// Fetches the record anew, also for the Retry button. The result and any error go into locals
// first, because the dialog may be destroyed during the wait and no member may be touched before
// self has been checked.
QCoro::Task<void> MaintenanceCompleteServiceDialog::load()
{
    QPointer<MaintenanceCompleteServiceDialog> self(this);
    // Dropping the old error before the rebuild is what lets a retry show the spinner, as an error
    // takes precedence over it.
    m_loadError.reset();
    rebuild();
    std::exception_ptr error;
    MaintenanceRecord fresh;
    try {
        fresh = co_await m_request.loadRule();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        if (m_onError)
            m_onError(error);
        // The callback is the caller's code and may take this dialog down, so self is checked a
        // second time before the message is stored.
        if (!self)
            co_return;
        m_loadError = maintenanceErrorMessage(error);
        rebuild();
        co_return;
    }
    // The points have to be read before the record is moved into m_fresh on the next line.
    m_points = maintenanceCompletePoints(fresh);
    m_fresh = std::move(fresh);
    m_selected.reset();
    // Prefers the interval the dialog was opened for. If that is absent from the fresh record, the
    // first point is taken, which is the soonest due; with no points nothing is selected and
    // saving stays disabled.
    for (const MaintenanceCompletePoint &point : m_points)
        if (m_request.intervalId == point.id)
            m_selected = point.id;
    if (!m_selected && !m_points.isEmpty())
        m_selected = m_points.first().id;
    m_nextFrom = QStringLiteral("current");
    rebuild();
}

// Sends the choice and closes on success; on failure it unlocks the dialog and shows the message
// above the steps, with the user's selection kept.
QCoro::Task<void> MaintenanceCompleteServiceDialog::save()
{
    const MaintenanceCompletePoint *chosen = point();
    if (!m_fresh || !chosen || m_saving)
        co_return;
    QPointer<MaintenanceCompleteServiceDialog> self(this);
    // The id and the message are copied now, because chosen leads into m_points and must not be
    // used once the coroutine has been suspended.
    const QString id = chosen->id;
    const QString done = chosen->label() + QStringLiteral(" recorded as completed.");
    m_saving = true;
    m_saveError.reset();
    rebuild();
    std::exception_ptr error;
    try {
        // Passes the record that load() fetched rather than the one the dialog was opened with.
        co_await m_request.save(*m_fresh, id, m_nextFrom);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!error) {
        // The text handed to close() is how the caller tells a recorded service from a cancelled
        // dialog. m_saving stays set, so nothing can be sent again while the dialog goes away.
        MaintenanceRuleDialogCard::close(done);
        co_return;
    }
    if (m_onError)
        m_onError(error);
    if (!self)
        co_return;
    // Cleared only after the error callback has returned, so the dialog stays locked while that
    // callback runs.
    m_saving = false;
    m_saveError = maintenanceErrorMessage(error);
    rebuild();
}

// Keeps the rule that "scheduled" is chosen only while the selected point has a due reading:
// moving to a point without one falls back to "current", which is offered for every point.
void MaintenanceCompleteServiceDialog::select(const QString &intervalId)
{
    if (m_saving)
        return;
    m_selected = intervalId;
    if (const MaintenanceCompletePoint *chosen = point(); chosen && !chosen->due)
        m_nextFrom = QStringLiteral("current");
    rebuild();
}

// Applies the same rule from the other side, by ignoring "scheduled" when the selected point has
// no due reading. An ignored call changes nothing and does not rebuild.
void MaintenanceCompleteServiceDialog::setNextFrom(const QString &mode)
{
    const MaintenanceCompletePoint *chosen = point();
    if (m_saving || (mode == u"scheduled" && !(chosen && chosen->due)))
        return;
    m_nextFrom = mode;
    rebuild();
}

// Escape is accepted even during a save, when it does nothing, so that the key does not travel on
// to a parent that might act on it.
void MaintenanceCompleteServiceDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        MaintenanceRuleDialogCard::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!m_saving)
        MaintenanceRuleDialogCard::close();
}

// Empties the body and fills it for the current state, tested in this order: load error, still
// loading, no points, steps. The order matters, because after a failed load m_fresh is empty too
// and would otherwise look like loading.
void MaintenanceCompleteServiceDialog::rebuild()
{
    while (QLayoutItem *item = m_body->takeAt(0)) {
        // Out of the tree at once, so that nothing finds the old fields.
        if (QWidget *widget = item->widget()) {
            // Deletion is deferred because rebuild() is often reached from the click of a radio
            // button inside these widgets; deleting it here would destroy the sender in the middle
            // of its own signal.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // Frees the layout item, which takeAt() hands over to the caller. Spacings and the final
        // stretch are items without a widget and end here too.
        delete item;
    }
    QWidget *body = m_body->parentWidget();
    // Returns the row's layout so that the caller can append to it, as the load error does with
    // its Retry button.
    const auto notice = [&](const QString &icon, const QString &text, const QColor &colour) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("maintenance-complete-notice"));
        auto *line = new QHBoxLayout(row);
        auto *mark = new QLabel(row);
        mark->setPixmap(maintenanceIcon(icon, colour, 18).pixmap(18));
        line->addWidget(mark, 0, Qt::AlignTop);
        line->addWidget(maintenanceRuleWrapped(text, row, 13, 400, colour), 1);
        m_body->addWidget(row);
        return line;
    };
    if (m_loadError) {
        QHBoxLayout *line = notice(QStringLiteral("error_outline"), *m_loadError, kMaintenanceRed);
        auto *retry = new QPushButton(QStringLiteral("Retry"), body);
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        line->addWidget(retry);
    } else if (!m_fresh) {
        m_body->addSpacing(40);
        m_body->addWidget(maintenanceSpinner(body), 0, Qt::AlignCenter);
        m_body->addSpacing(40);
    } else if (m_points.isEmpty()) {
        notice(QStringLiteral("info_outline"),
               QStringLiteral("This rule has no meter service to record right now. Services can be "
                              "recorded for active hour or distance rules."),
               CV::muted(this));
    } else {
        if (m_saveError) {
            notice(QStringLiteral("error_outline"), *m_saveError, kMaintenanceRed);
            m_body->addSpacing(16);
        }
        m_body->addWidget(steps());
    }
    m_body->addStretch(1);
    // point() is null until a load has succeeded and found a point, so this one test covers the
    // loading, failed and empty states.
    const bool ready = point() && !m_saving;
    m_save->setEnabled(ready);
    m_save->setText(m_saving ? QStringLiteral("Recording\u2026")
                             : QStringLiteral("Complete service"));
    m_save->setIcon(m_saving ? QIcon() : maintenanceIcon(QStringLiteral("check"), Qt::white, 18));
    m_cancel->setEnabled(!m_saving);
}

// Builds the three numbered steps as one widget, so that rebuild() can drop them as a single item.
// It works with no selection as well: readings become dashes and the examples are left out.
QWidget *MaintenanceCompleteServiceDialog::steps()
{
    auto *steps = new QWidget(m_body->parentWidget());
    auto *column = new QVBoxLayout(steps);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const MaintenanceCompletePoint *chosen = point();
    column->addWidget(stepHeading(1, QStringLiteral("Asset details"), steps));
    auto *tiles = new QWidget(steps);
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    // The 48 is the body's left and right margin of 24 each. At the initial width of 720 that
    // leaves 672 and gives four tiles in a row; at the minimum of 600 it leaves 552 and gives two.
    // The width is read when the steps are built.
    const int perRow = width() - 48 >= 560 ? 4 : 2;
    struct Tile
    {
        QString icon, label, value, key;
        QColor colour;
    };
    // Tiles without a colour hold an invalid QColor, which the loop below takes as the sign for
    // the neutral look and the smaller value text.
    const QList<Tile> facts {
        {QStringLiteral("rule"), QStringLiteral("Rule"), m_request.rule.title, {}, {}},
        {QStringLiteral("local_shipping"), QStringLiteral("Asset"), m_request.assetLabel, {}, {}},
        {QStringLiteral("speed"), QStringLiteral("Current meter"),
         chosen ? chosen->reading(chosen->current) : kMaintenanceNoValue,
         QStringLiteral("maintenance-complete-current"), kBlue},
        {QStringLiteral("event"), QStringLiteral("Scheduled at"),
         chosen ? chosen->reading(chosen->due) : kMaintenanceNoValue,
         QStringLiteral("maintenance-complete-scheduled"), kDueSoonAmber},
    };
    for (int i = 0; i < facts.size(); ++i) {
        const Tile &fact = facts.at(i);
        auto *box = new QFrame(tiles);
        box->setMinimumHeight(66);
        box->setObjectName(QStringLiteral("tile"));
        // The selector names the tile because QLabel derives from QFrame: a plain QFrame rule
        // would draw the border around the labels inside as well.
        box->setStyleSheet(
            fact.colour.isValid()
                ? QStringLiteral("QFrame#tile{") + tinted(fact.colour, 0.08, 0.30, 1) + u'}'
                : QStringLiteral(
                      "QFrame#tile{background:%1;border:1px solid %2;border-radius:10px}")
                      .arg(CV::field(this).name(), CV::border(this).name()));
        auto *inner = new QVBoxLayout(box);
        inner->addWidget(maintenanceRuleWrapped(fact.label, box, 11, 400, CV::muted(this)));
        QLabel *value
            = maintenanceRuleWrapped(fact.value, box, fact.colour.isValid() ? 14.5 : 13, 700,
                                     fact.colour.isValid() ? fact.colour : CV::ink(this));
        value->setObjectName(fact.key);
        inner->addWidget(value);
        grid->addWidget(box, i / perRow, i % perRow);
    }
    column->addWidget(tiles);
    column->addSpacing(22);
    column->addWidget(stepHeading(2, QStringLiteral("Which service was completed?"), steps));
    for (const MaintenanceCompletePoint &option : m_points) {
        auto *row = new QFrame(steps);
        row->setObjectName(QStringLiteral("option"));
        const bool on = chosen && option.id == chosen->id;
        row->setStyleSheet(
            on ? QStringLiteral("QFrame#option{") + tinted(maintenanceAccent(this), 0.08, 1, 2)
                    + u'}'
               : QStringLiteral("QFrame#option{border:1px solid %1;border-radius:10px}")
                     .arg(CV::border(this).name()));
        auto *line = new QHBoxLayout(row);
        auto *radio = new QRadioButton(option.label(), row);
        radio->setObjectName(QStringLiteral("maintenance-complete-interval-") + option.id);
        // Each radio button has a parent row of its own, so Qt does not group them. That just one
        // is marked comes from drawing them all anew from m_selected after each click.
        radio->setChecked(on);
        radio->setEnabled(!m_saving);
        // The id is copied into the lambda, since option refers to an element of m_points, which a
        // later load replaces.
        connect(radio, &QRadioButton::clicked, this, [this, id = option.id] { select(id); });
        line->addWidget(radio, 1);
        if (option.due)
            line->addWidget(
                maintenanceRuleWrapped(QStringLiteral("Due at ") + option.reading(option.due), row,
                                       11.5, 700, kDueSoonAmber));
        column->addWidget(row);
        column->addSpacing(8);
    }
    column->addSpacing(14);
    column->addWidget(stepHeading(3, QStringLiteral("What happens next?"), steps));
    column->addWidget(maintenanceRuleWrapped(
        QStringLiteral(
            "Choose how the next service is calculated after completing this one early."),
        steps, 12, 400, CV::muted(this)));
    column->addSpacing(10);
    struct Mode
    {
        QString mode, icon, title, text;
        QColor colour;
    };
    // The second choice depends on the due reading alone; its text, its enabled state and the
    // checks in select() and setNextFrom() have to agree on this.
    const bool scheduled = chosen && chosen->due;
    const QList<Mode> modes {
        {QStringLiteral("current"), QStringLiteral("restart_alt"),
         QStringLiteral("Reset schedule from today\u2019s reading"),
         QStringLiteral(
             "The next service is based on the current meter reading, not the original schedule."),
         kCompletedGreen},
        {QStringLiteral("scheduled"), QStringLiteral("event"),
         QStringLiteral("Keep the original schedule"),
         scheduled ? QStringLiteral("The next service stays on the original schedule, even though "
                                    "this one was done early.")
                   : QStringLiteral("Not available: this service has no scheduled point."),
         kBlue},
    };
    for (const Mode &mode : modes) {
        const bool on = m_nextFrom == mode.mode;
        const bool enabled = mode.mode == u"current" || scheduled;
        auto *box = new QFrame(steps);
        box->setStyleSheet(
            on ? QStringLiteral("QFrame#mode{") + tinted(mode.colour, 0.06, 1, 2) + u'}'
               : QStringLiteral("QFrame#mode{border:1px solid %1;border-radius:10px}")
                     .arg(CV::border(this).name()));
        box->setObjectName(QStringLiteral("mode"));
        auto *inner = new QVBoxLayout(box);
        auto *radio = new QRadioButton(mode.title, box);
        radio->setObjectName(QStringLiteral("maintenance-complete-next-") + mode.mode);
        radio->setChecked(on);
        radio->setEnabled(enabled && !m_saving);
        QFont bold = radio->font();
        bold.setBold(true);
        radio->setFont(bold);
        connect(radio, &QRadioButton::clicked, this,
                [this, value = mode.mode] { setNextFrom(value); });
        inner->addWidget(radio);
        inner->addWidget(maintenanceRuleWrapped(mode.text, box, 12, 400, CV::muted(this)));
        const QStringList example
            = chosen ? maintenanceCompleteExample(*chosen, mode.mode) : QStringList();
        if (!example.isEmpty()) {
            QString html = QStringLiteral("&#x1F4A1; <b>Example: </b>");
            // Odd positions are the bold ones, as laid out by maintenanceCompleteExample(). Each
            // part is escaped, because the label shows rich text and a unit or figure must not be
            // read as markup.
            for (int i = 0; i < example.size(); ++i)
                html += i % 2
                    ? QStringLiteral("<b>") + example.at(i).toHtmlEscaped() + QStringLiteral("</b>")
                    : example.at(i).toHtmlEscaped();
            QLabel *label = maintenanceRuleWrapped(html, box, 12, 400);
            label->setObjectName(QStringLiteral("maintenance-complete-example-") + mode.mode);
            label->setTextFormat(Qt::RichText);
            inner->addWidget(label);
        }
        // Disables the whole box, which greys its texts too. During a save only the radio button
        // is disabled, and the text keeps its normal look.
        box->setEnabled(enabled);
        column->addWidget(box);
        column->addSpacing(10);
    }
    return steps;
}

// Yields the confirmation text after a recorded service and none when the dialog was closed in
// another way.
QCoro::Task<std::optional<QString>>
showMaintenanceCompleteService(QWidget *context, MaintenanceCompleteServiceRequest request,
                               std::function<void(std::exception_ptr)> onError)
{
    auto *dialog = new MaintenanceCompleteServiceDialog(std::move(request), std::move(onError));
    // The dialog task is started and kept, and awaited only further down, so that the load can
    // begin while the spinner is already on show.
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-complete-service"), false);
    dialog->setFocus();
    dialog->load();
    const QVariant result = co_await shown;
    // Cancel, Escape and the close button pass no text to close(), so a result that is not a
    // string counts as cancelled.
    if (result.typeId() == QMetaType::QString)
        co_return result.toString();
    co_return std::nullopt;
}
