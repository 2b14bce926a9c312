/*
 * Draws the details page of one maintenance rule as a column of cards in a scroll area. The
 * constructor builds the sections once, in reading order, from the rule record and an optional
 * bootstrap that supplies names for ids. The page changes no data itself: buttons, menu entries
 * and the on/off switch call functions from m_actions, and a control whose function is not set is
 * left out or disabled. The free functions turn stored codes, ids and labels into display text and
 * cope with a missing bootstrap.
 */
#include "app/maintenance/rules/maintenance_rule_details.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_list.h"
#include "app/maintenance/rules/maintenance_rule_timeline.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct TypeLook
{
    QString icon;
    QColor colour;
};

// Finds the icon and colour for a type code, compared as text. The table is built on the first
// call and then shared. An unlisted code gives none, and header() then falls back to a general
// icon.
std::optional<TypeLook> typeLook(const QString &code)
{
    static const QHash<QString, TypeLook> looks {
        {QStringLiteral("0"), {QStringLiteral("build"), QColor(0xFF1E88E5)}},
        {QStringLiteral("1"), {QStringLiteral("badge"), QColor(0xFF5E35B1)}},
        {QStringLiteral("2"), {QStringLiteral("verified_user"), QColor(0xFF00897B)}},
        {QStringLiteral("3"), {QStringLiteral("workspace_premium"), QColor(0xFF8E24AA)}},
        {QStringLiteral("4"), {QStringLiteral("fact_check"), QColor(0xFFEF6C00)}},
        {QStringLiteral("5"), {QStringLiteral("report_problem"), QColor(0xFFE53935)}},
        {QStringLiteral("6"), {QStringLiteral("health_and_safety"), QColor(0xFFF9A825)}},
        {QStringLiteral("20"), {QStringLiteral("category"), QColor(0xFF757575)}},
    };
    const auto found = looks.find(code);
    return found == looks.end() ? std::nullopt : std::optional(*found);
}

// An invalid QColor stands for "no colour given" throughout this code; here it turns into the
// muted text colour.
QColor toned(QWidget *context, const QColor &colour)
{
    return colour.isValid() ? colour : CV::muted(context);
}

// The size sets both the drawn pixmap and the fixed square of the label, so icons keep their place
// when a row is stretched or squeezed.
QLabel *iconLabel(const QString &name, const QColor &colour, QWidget *parent, int size = 16)
{
    auto *label = new QLabel(parent);
    label->setPixmap(maintenanceIcon(name, colour, size).pixmap(size));
    label->setFixedSize(size, size);
    return label;
}

// A bordered card: an accent icon and title over its content, and a stripe
// down its left edge when given a colour.
class Card : public QWidget
{
public:
    // A trailing widget may be passed without a parent, because the card adopts it; the caller
    // must not delete it afterwards. An invalid stripe colour means no stripe.
    Card(const QString &icon, const QString &title, QWidget *parent, QColor stripe = {},
         QWidget *trailing = nullptr)
        : QWidget(parent)
        , m_stripe(stripe)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 16);
        column->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->addWidget(iconLabel(icon, maintenanceAccent(parent), this, 18));
        head->addWidget(maintenanceRuleLabel(title, this, 14, 600), 1);
        if (trailing) {
            trailing->setParent(this);
            head->addWidget(trailing);
        }
        column->addLayout(head);
        // The content layout is the same column that holds the heading, so whatever a caller adds
        // lands below the title with the same margins and spacing.
        m_content = column;
    }

    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CV::border(this), 1));
        painter.setBrush(CV::cardColour(this));
        // A line one pixel wide is centred on its path, so the rectangle is pulled in by half a
        // pixel on each side. Without that the outer half of the border would be cut off at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Painted after the card, as the background would otherwise cover it. It is 4 px wide and
        // lies within the left margin of 16, clear of the content.
        if (m_stripe.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_stripe);
            painter.drawRoundedRect(QRectF(0, 0, 4, height()), 2, 2);
        }
    }

private:
    QColor m_stripe;
    QVBoxLayout *m_content = nullptr;
};

QWidget *tag(const QString &icon, const QString &value, QWidget *parent, QColor colour = {})
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("tag"));
    // The rule is bound to the box's object name because the labels inside are QFrames too and
    // would otherwise get a border each.
    box->setStyleSheet(
        QStringLiteral("QFrame#tag{background:%1;border:1px solid %2;border-radius:6px}")
            .arg(CV::field(parent).name(), CV::border(parent).name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(iconLabel(icon, toned(parent, colour), box, 13));
    row->addWidget(maintenanceRuleLabel(value, box, 11.5, 600));
    return box;
}

// An on/off line: icon, label, then a mark and the value.
QWidget *onOff(const QString &icon, const QString &label, bool on, const QString &value,
               QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(iconLabel(icon, CV::muted(parent), row));
    line->addWidget(maintenanceRuleLabel(label, row), 1);
    line->addWidget(
        iconLabel(on ? QStringLiteral("check_circle") : QStringLiteral("remove_circle_outline"),
                  on ? kMaintenanceGreen : CV::muted(parent), row));
    line->addWidget(maintenanceRuleLabel(value, row, 13, 600));
    return row;
}

// Writes the length of one interval. Calendar intervals join quantity and unit, with "days" when
// the unit is blank. Meter intervals use "every" and turn to "after" only when "every" is null, so
// an interval with just after = 50 gives the reading for 50.
QString amountOf(const MaintenanceValue &interval, const QString &kind)
{
    if (kind == u"time") {
        const QString unit = maintenanceText(interval[u"time_unit"]).trimmed();
        return maintenanceNumber(interval[u"time_quantity"]) + u' '
            + (unit.isEmpty() ? QStringLiteral("days") : unit);
    }
    return maintenanceReading(interval[u"every"].isNull() ? interval[u"after"] : interval[u"every"],
                              kind);
}

} // namespace

// Accepts a single digit and uses it as an index into the ten labels: "3" gives "PTO". The length
// test matters because toInt() would also read "03" or "+3" as 3; those, like empty or non-numeric
// text, give "Not available".
QString maintenanceRuleMeterLabel(const QString &input)
{
    static const QStringList labels {
        QStringLiteral("None"),
        QStringLiteral("Ignition/E-stop"),
        QStringLiteral("Motor"),
        QStringLiteral("PTO"),
        QStringLiteral("Electric motor"),
        QStringLiteral("Engine"),
        QStringLiteral("Hydraulic motor"),
        QStringLiteral("Scrubber"),
        QStringLiteral("Sweeper"),
        QStringLiteral("Vacuum"),
    };
    bool ok = false;
    const int index = input.toInt(&ok);
    if (!ok || input.size() != 1 || index < 0 || index >= labels.size())
        return QStringLiteral("Not available");
    return labels.at(index);
}

// Joins the rule's subtitle and the asset's name without saying the same thing twice. Subtitle
// "North yard" with asset "Truck 7" gives both, parted by a dot; subtitle "Truck 7" with asset
// "Truck 7 trailer" gives just the asset, as it already starts with the subtitle. With no
// bootstrap or no matching name the subtitle stands alone, and it may be empty.
QString maintenanceRuleAssetLabel(const MaintenanceRecord &rule,
                                  const MaintenanceBootstrap *bootstrap)
{
    const QString s = rule.subtitle.trimmed();
    const QString a = bootstrap
        ? maintenanceChoiceLabel(MaintenanceValue(rule.assetId.value_or(QString())),
                                 bootstrap->assets, QString())
        : QString();
    if (a.isEmpty())
        return s;
    if (!s.isEmpty() && !a.startsWith(s))
        return s + QStringLiteral(" \u00b7 ") + a;
    return a;
}

// Cuts a bracketed ending off a label. The match runs from the first opening bracket to a closing
// one at the very end, so "Night crew (North) (Lead)" becomes "Night crew". A label with text
// after the last bracket is left as it is.
QString maintenanceRecipientName(const QString &label)
{
    static const QRegularExpression trailing(QStringLiteral("\\s*\\(.*\\)$"));
    return QString(label).remove(trailing);
}

// Takes the first letter of up to two words once the bracketed ending is gone: "Night crew
// (North)" gives "NC", and a single word gives one letter. A label that is blank or consists of
// nothing but brackets gives "?".
QString maintenanceRecipientInitials(const QString &label)
{
    // Skipping empty parts ensures that each word has at least one character, which the at(0)
    // below needs.
    const QStringList words = maintenanceRecipientName(label).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString initials;
    for (const QString &word : words.mid(0, 2))
        initials += word.at(0).toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

// Each id adds an entry, with "Unavailable guide" as the fallback, so a guide that can no longer
// be found still shows that something was set. Callers take an empty result as "no guides" and
// leave the line out.
QString maintenanceRuleGuideNames(const MaintenanceValue &ids,
                                  const MaintenanceBootstrap *bootstrap)
{
    QStringList names;
    for (const MaintenanceValue &id : ids.items())
        names.append(
            maintenanceChoiceLabel(id, bootstrap ? bootstrap->guides : QList<MaintenanceChoice>(),
                                   QStringLiteral("Unavailable guide")));
    return names.join(QStringLiteral(", "));
}

// The sections are created with this scroll area as parent and move to the body when its column
// takes them in. A new section must be added to the column too, or it would remain a loose child
// on top of the scroll area.
MaintenanceRuleDetails::MaintenanceRuleDetails(MaintenanceRecord rule,
                                               std::optional<MaintenanceBootstrap> bootstrap,
                                               MaintenanceDetailsActions actions, QWidget *parent)
    : QScrollArea(parent)
    , m_rule(std::move(rule))
    , m_bootstrap(std::move(bootstrap))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("maintenance-rule-details-body"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(14);
    column->addWidget(header());
    column->addWidget(toolbar());
    column->addWidget(nextService());
    column->addWidget(schedule());
    // Without a loader there is no timeline at all. The last service is handed over as a map in
    // any case, with an empty one in place of a missing or malformed value.
    if (m_actions.loadTimeline) {
        MaintenanceValue last = m_rule.data[u"last_service"];
        if (!last.isMap())
            last = MaintenanceValue::map({});
        auto *timeline = new MaintenanceServiceTimeline(m_actions.loadTimeline, last, body);
        timeline->setObjectName(QStringLiteral("maintenance-rule-timeline-") + m_rule.id);
        column->addWidget(timeline);
    }
    column->addWidget(automation());
    column->addStretch(1);
    // Done once the layout is complete, since Qt wants a widget's layout in place before
    // QScrollArea::setWidget() is called.
    setWidget(body);
    viewport()->setAutoFillBackground(false);
}

// Shows what the rule is and whether it runs: type and status tags, title, asset, description and,
// under a divider, the state with its switch. Asset and description take no room when they are
// empty.
QWidget *MaintenanceRuleDetails::header()
{
    auto *card = new Card(
        QStringLiteral("label"),
        maintenanceDisplayId(MaintenanceSection::rules, MaintenanceValue(m_rule.id)), this);
    card->setObjectName(QStringLiteral("maintenance-rule-detail-header"));
    QVBoxLayout *content = card->content();
    auto *tags = new QWidget(card);
    auto *tagRow = new CVWrapLayout(6, 6, tags);
    tagRow->setContentsMargins(0, 0, 0, 0);
    const QString typeLabel = maintenanceText(m_rule.data[u"type_label"]).trimmed();
    if (!typeLabel.isEmpty()) {
        // The text of the tag comes from "type_label", while "type" merely picks the look. An
        // unlisted type therefore still gets its tag, with the "build" icon in the muted colour.
        const std::optional<TypeLook> look = typeLook(maintenanceText(m_rule.data[u"type"]));
        tagRow->addWidget(tag(look ? look->icon : QStringLiteral("build"), typeLabel, tags,
                              look ? look->colour : QColor()));
    }
    // An empty status is shown as "Active".
    tagRow->addWidget(new MaintenanceStatus(
        m_rule.status.isEmpty() ? QStringLiteral("Active") : m_rule.status, tags));
    content->addWidget(tags);
    QLabel *title = maintenanceRuleWrapped(m_rule.title, card, 20, 700);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(title);
    const QString asset = maintenanceRuleAssetLabel(m_rule, bootstrap());
    if (!asset.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("local_shipping"), maintenanceAccent(this), card));
        row->addWidget(maintenanceRuleWrapped(asset, card, 13, 600, maintenanceAccent(this)), 1);
        content->addLayout(row);
    }
    const QString description = maintenanceText(m_rule.data[u"description"]).trimmed();
    if (!description.isEmpty())
        content->addWidget(maintenanceRuleWrapped(description, card, 13, 400, CV::muted(this)));
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    content->addWidget(divider);

    // Draft is tested before active in each choice below, so a draft is never shown as running or
    // paused, whatever its "active" value says.
    const bool draft = maintenanceRuleIsDraft(m_rule);
    const bool active = m_rule.data[u"active"].isTrue();
    const QColor tone = draft ? CV::muted(this) : active ? kMaintenanceGreen : kMaintenanceAmber;
    auto *state = new QWidget(card);
    state->setObjectName(QStringLiteral("maintenance-rule-detail-state"));
    auto *row = new QHBoxLayout(state);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(iconLabel(draft        ? QStringLiteral("edit_note")
                                 : active ? QStringLiteral("play_arrow")
                                          : QStringLiteral("pause"),
                             tone, state, 20));
    auto *words = new QVBoxLayout;
    words->addWidget(maintenanceRuleLabel(draft        ? QStringLiteral("Draft")
                                              : active ? QStringLiteral("Rule is running")
                                                       : QStringLiteral("Rule is paused"),
                                          state, 13.5, 600));
    words->addWidget(maintenanceRuleWrapped(
        draft        ? QStringLiteral("Not scheduled. Edit and save the rule to start it.")
            : active ? QStringLiteral("Raises service notifications when each service is due.")
                     : QStringLiteral("No new service notifications will be raised."),
        state, 12, 400, CV::muted(this)));
    row->addLayout(words, 1);
    // While a change is under way the spinner takes the place of the switch, so no second change
    // can be started from here. A draft gets neither of the two.
    if (!draft && m_actions.busy) {
        row->addWidget(maintenanceSpinner(state));
    } else if (!draft) {
        auto *toggle = new QCheckBox(state);
        toggle->setObjectName(QStringLiteral("maintenance-rule-detail-active"));
        toggle->setChecked(active);
        toggle->setToolTip(active ? QStringLiteral("Pause this rule")
                                  : QStringLiteral("Enable this rule"));
        // All of these must hold: the user may edit, the rule offers the action, the page's
        // actions are enabled and there is a function to call. Otherwise the switch still shows
        // the state but cannot be moved.
        toggle->setEnabled(m_rule.canEdit && m_rule.hasAction(u"set_active") && m_actions.enabled
                           && m_actions.setActive);
        // Connected after setChecked(), because toggled also fires for changes made by code;
        // connected earlier, merely opening the page of an active rule would call setActive.
        connect(toggle, &QCheckBox::toggled, this, [set = m_actions.setActive](bool on) {
            if (set)
                set(on);
        });
        row->addWidget(toggle);
    }
    content->addWidget(state);
    return card;
}

// Lists the entries of the "More actions" menu. It stays empty without openResource or a
// bootstrap, and toolbar() then leaves out the menu button instead of showing an empty menu. Each
// entry also depends on the bootstrap offering its resource.
QList<MaintenanceMenuItem> MaintenanceRuleDetails::moreItems() const
{
    QList<MaintenanceMenuItem> items;
    if (!m_actions.openResource || !m_bootstrap)
        return items;
    if (m_bootstrap->offersResource(u"schedule") && m_actions.notifications)
        items.append({QStringLiteral("Upcoming services"), QStringLiteral("event_note"),
                      QStringLiteral("Coming up next, and past notifications"),
                      m_actions.notifications});
    if (m_bootstrap->offersResource(u"rule_tools"))
        items.append({QStringLiteral("Copy to several assets"), QStringLiteral("library_add"),
                      QStringLiteral("Clone, bulk create or delete rules"),
                      [open = m_actions.openResource] { open(QStringLiteral("rule_tools")); }});
    return items;
}

// A rule that cannot be edited gets a lock notice and nothing else, because the early return skips
// the copy button and the menu as well as editing.
QWidget *MaintenanceRuleDetails::toolbar()
{
    auto *bar = new QWidget(this);
    auto *row = new CVWrapLayout(8, 8, bar);
    row->setContentsMargins(0, 0, 0, 0);
    if (!m_rule.canEdit) {
        auto *line = new QWidget(bar);
        auto *lock = new QHBoxLayout(line);
        lock->setContentsMargins(0, 0, 0, 0);
        lock->addWidget(iconLabel(QStringLiteral("lock"), CV::muted(this), line));
        lock->addWidget(maintenanceRuleWrapped(QStringLiteral("Read-only access"), line, 13, 400,
                                               CV::muted(this)));
        row->addWidget(line);
        return bar;
    }
    // The helper captures by reference and must not outlive toolbar(). The click handler does
    // outlive it, which is why it holds its own copy of run.
    const auto button = [&](const QString &label, const QString &icon, const QString &key,
                            std::function<void()> run) {
        auto *made = new QPushButton(maintenanceIcon(icon, CV::ink(this), 18), label, bar);
        made->setObjectName(key);
        made->setEnabled(m_actions.enabled);
        connect(made, &QPushButton::clicked, this, [run] { run(); });
        row->addWidget(made);
        return made;
    };
    // The button exists only if the rule offers "save" and there is an edit function;
    // m_actions.enabled then decides whether it can be pressed. It is made the default button of
    // the bar.
    if (m_rule.hasAction(u"save") && m_actions.edit)
        button(QStringLiteral("Edit rule"), QStringLiteral("edit"),
               QStringLiteral("maintenance-rule-detail-edit"),
               [edit = m_actions.edit] { edit(QStringLiteral("save")); })
            ->setDefault(true);
    if (m_actions.copyRule)
        button(QStringLiteral("Copy"), QStringLiteral("content_copy"),
               QStringLiteral("maintenance-rule-detail-copy"), m_actions.copyRule);
    const QList<MaintenanceMenuItem> items = moreItems();
    if (!items.isEmpty()) {
        auto *more = new QToolButton(bar);
        more->setObjectName(QStringLiteral("maintenance-rule-detail-more"));
        more->setToolTip(QStringLiteral("More actions"));
        more->setIcon(maintenanceIcon(QStringLiteral("more_horiz"), CV::ink(this), 18));
        more->setEnabled(m_actions.enabled);
        // A click opens the menu straight away, as the button has no action of its own.
        more->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(more);
        menu->setMinimumWidth(250);
        for (const MaintenanceMenuItem &item : items) {
            // The detail goes on a second line of the same menu entry, since a QAction has one
            // text.
            QAction *action
                = menu->addAction(maintenanceIcon(item.icon, maintenanceAccent(this), 18),
                                  item.label + u'\n' + item.detail);
            connect(action, &QAction::triggered, this, [run = item.action] { run(); });
        }
        more->setMenu(menu);
        row->addWidget(more);
    }
    return bar;
}

// Builds the card from several independent parts: the due state, the state of the last
// notification, the button for recording a service and the list of coming services. Each part is
// left out when the rule has nothing for it.
QWidget *MaintenanceRuleDetails::nextService()
{
    const bool draft = maintenanceRuleIsDraft(m_rule);
    const std::optional<MaintenanceValue> schedule = maintenanceRuleSchedule(m_rule);
    // The urgency colour is asked for only when the rule is not a draft and has a schedule;
    // otherwise the colour stays invalid and the card has no stripe.
    const QColor stripe = draft || !schedule
        ? QColor()
        : maintenanceRuleUrgencyColour(maintenanceRuleUrgency(m_rule));
    auto *card
        = new Card(QStringLiteral("event_available"), QStringLiteral("Next service"), this, stripe);
    card->setObjectName(QStringLiteral("maintenance-rule-detail-next"));
    QVBoxLayout *content = card->content();
    const MaintenanceRuleDueView due = maintenanceRuleDueView(m_rule);
    if (due.kind == MaintenanceRuleDueView::Kind::draft)
        content->addWidget(maintenanceRuleWrapped(QStringLiteral("Draft \u00b7 not scheduled"),
                                                  card, 12, 400, CV::muted(this)));
    else if (due.kind == MaintenanceRuleDueView::Kind::none)
        content->addWidget(
            maintenanceRuleWrapped(kMaintenanceNoValue, card, 12, 400, CV::muted(this)));
    else {
        auto *badge = new QHBoxLayout;
        badge->addWidget(iconLabel(due.icon, due.colour, card, 15));
        badge->addWidget(maintenanceRuleWrapped(due.badge, card, 13, 700, due.colour), 1);
        content->addLayout(badge);
        // The missed line comes first and is recognised by comparing texts to get bold red. When
        // nothing was missed that text is empty, and as empty lines are skipped, no other line is
        // taken for it.
        for (const QString &line : {due.missed, due.dueLine, due.currentLine})
            if (!line.isEmpty())
                content->addWidget(
                    maintenanceRuleWrapped(line, card, 12, line == due.missed ? 600 : 400,
                                           line == due.missed ? kMaintenanceRed : CV::muted(this)));
        if (due.progress) {
            auto *bar = new QFrame(card);
            bar->setFixedHeight(6);
            bar->setToolTip(due.progressTip);
            const QString colour = due.colour.name();
            // The bar is a gradient with a hard edge, made of two stops 0.0001 apart. The limits
            // keep the stops in rising order between 0 and 1: progress 0.6 gives 0.6 and 0.6001,
            // while 1.2 is cut to 0.999 and gives 0.999 and 0.9991. At 0 a thin sliver of colour
            // remains.
            const double stop = std::clamp(*due.progress, 0.001, 0.999);
            bar->setStyleSheet(
                QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %1,stop:%2 "
                               "%1,stop:%3 %4,stop:1 %4);border-radius:3px")
                    .arg(colour)
                    .arg(stop)
                    .arg(stop + 0.0001)
                    .arg(CV::border(this).name()));
            content->addWidget(bar);
        }
    }
    // Without a schedule the state is empty. Only the three values tested next produce a row, so
    // an unknown state shows nothing rather than a wrong message.
    const QString state = schedule ? maintenanceText((*schedule)[u"service_state"]) : QString();
    if (!draft && (state == u"outstanding" || state == u"clear" || state == u"none")) {
        auto *row = new QHBoxLayout;
        const bool outstanding = state == u"outstanding";
        const bool none = state == u"none";
        row->addWidget(iconLabel(outstanding ? QStringLiteral("error_outline")
                                     : none  ? QStringLiteral("notifications_none")
                                             : QStringLiteral("check_circle_outline"),
                                 outstanding ? kMaintenanceAmber
                                     : none  ? CV::muted(this)
                                             : kMaintenanceGreen,
                                 card));
        row->addWidget(maintenanceRuleWrapped(
                           outstanding ? QStringLiteral("A service notification is outstanding")
                               : none  ? QStringLiteral("No service notifications yet")
                                       : QStringLiteral("Last service notification is cleared"),
                           card),
                       1);
        // With "none" there are no notifications to look at, so the button appears just for
        // outstanding and cleared ones.
        if (!none && m_actions.notifications) {
            auto *view = new QPushButton(QStringLiteral("View"), card);
            view->setObjectName(QStringLiteral("maintenance-rule-detail-notifications"));
            view->setFlat(true);
            view->setEnabled(m_actions.enabled);
            connect(view, &QPushButton::clicked, this,
                    [open = m_actions.notifications] { open(); });
            row->addWidget(view);
        }
        content->addLayout(row);
    }
    // Needs edit rights, the "complete_early" action on the rule and a function to call. With
    // m_actions.enabled off the button stays visible but cannot be pressed.
    if (m_rule.canEdit && m_rule.hasAction(u"complete_early") && m_actions.recordService) {
        auto *record = new QPushButton(
            maintenanceIcon(QStringLiteral("play_arrow"), maintenanceAccent(this), 18),
            QStringLiteral("Record a service"), card);
        record->setObjectName(QStringLiteral("maintenance-rule-detail-complete"));
        record->setEnabled(m_actions.enabled);
        connect(record, &QPushButton::clicked, this, [run = m_actions.recordService] { run(); });
        content->addWidget(record, 0, Qt::AlignLeft);
    }
    // Entries that are not maps are removed first, so that the "COMING UP" heading does not appear
    // above an empty list.
    QList<MaintenanceValue> upcoming;
    if (schedule)
        for (const MaintenanceValue &entry : (*schedule)[u"upcoming"].items())
            if (entry.isMap())
                upcoming.append(entry);
    if (!upcoming.isEmpty()) {
        content->addWidget(
            maintenanceRuleWrapped(QStringLiteral("COMING UP"), card, 11, 600, CV::muted(this)));
        for (const MaintenanceValue &entry : upcoming) {
            auto *row = new QHBoxLayout;
            row->addWidget(iconLabel(QStringLiteral("circle"), CV::border(this), card, 8));
            row->addWidget(maintenanceRuleWrapped(maintenanceText(entry[u"interval_label"]), card),
                           1);
            // A date, where present, takes precedence over a meter reading; the reading with its
            // unit is used only if the date is blank.
            const QString date = maintenanceText(entry[u"next_due_date"]).trimmed();
            row->addWidget(maintenanceRuleWrapped(
                date.isEmpty() ? maintenanceDueReading(entry[u"next_due_value"], entry[u"unit"])
                               : maintenanceDate(entry[u"next_due_date"]),
                card, 12.5, 600));
            content->addLayout(row);
        }
    }
    return card;
}

// Shows one block for each basis of the rule, with two tags in the heading that apply to the rule
// as a whole.
QWidget *MaintenanceRuleDetails::schedule()
{
    QList<MaintenanceValue> bases = maintenanceRuleBases(m_rule);
    // A rule counts as one-time only if its first basis says repeat = false outright. A missing
    // value, or one that is not a boolean, means repeating, and so does a rule with no bases.
    const bool repeat = bases.isEmpty()
        || !(bases.first()[u"repeat"].isBool() && !bases.first()[u"repeat"].isTrue());
    // One basis with catch-up is enough for the tag, but a one-time rule does not get it even if
    // the flag is set.
    const bool catchUp = repeat
        && std::any_of(bases.begin(), bases.end(),
                       [](const MaintenanceValue &basis) { return basis[u"catch_up"].isTrue(); });
    // Made before the card and without a parent, because the card's constructor takes it as an
    // argument and adopts it.
    auto *trailing = new QWidget;
    auto *tags = new QHBoxLayout(trailing);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->addWidget(tag(repeat ? QStringLiteral("repeat") : QStringLiteral("looks_one"),
                        repeat ? QStringLiteral("Repeats") : QStringLiteral("One-time"), this));
    if (catchUp)
        tags->addWidget(tag(QStringLiteral("fast_forward"), QStringLiteral("Catch-up"), this));
    auto *card = new Card(QStringLiteral("tune"), QStringLiteral("Schedule"), this, {}, trailing);
    card->setObjectName(QStringLiteral("maintenance-rule-detail-schedule"));
    if (bases.isEmpty()) {
        card->content()->addWidget(maintenanceRuleWrapped(QStringLiteral("No service interval."),
                                                          card, 13, 400, CV::muted(this)));
        return card;
    }
    for (qsizetype i = 0; i < bases.size(); ++i) {
        // The separator goes before each block but the first, so three bases have two of them.
        if (i > 0)
            card->content()->addWidget(
                maintenanceRuleWrapped(QStringLiteral("OR, WHICHEVER COMES FIRST"), card, 10.5, 600,
                                       CV::muted(this)),
                0, Qt::AlignHCenter);
        card->content()->addWidget(basis(bases.at(i)));
    }
    return card;
}

// Describes one basis: a heading with its kind and summary, a table of facts, then its intervals
// where they add something. Any kind other than "km" and "time" is treated as engine hours.
QWidget *MaintenanceRuleDetails::basis(const MaintenanceValue &basis)
{
    const QString kind = maintenanceServiceKind(basis);
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QHBoxLayout;
    heading->addWidget(iconLabel(kind == u"km"         ? QStringLiteral("speed")
                                     : kind == u"time" ? QStringLiteral("calendar_month")
                                                       : QStringLiteral("schedule"),
                                 maintenanceAccent(this), box, 20));
    auto *words = new QVBoxLayout;
    words->addWidget(maintenanceRuleWrapped(kind == u"km"         ? QStringLiteral("Distance")
                                                : kind == u"time" ? QStringLiteral("Calendar")
                                                                  : QStringLiteral("Engine hours"),
                                            box, 11.5, 400, CV::muted(this)));
    words->addWidget(maintenanceRuleWrapped(maintenanceIntervalSummary(basis), box, 13, 600));
    heading->addLayout(words, 1);
    column->addLayout(heading);
    QList<QPair<QString, QString>> facts;
    if (kind != u"time") {
        facts.append({QStringLiteral("Meter"),
                      maintenanceRuleMeterLabel(maintenanceText(basis[u"meter_input"]))});
        // The starting reading is listed only if the record has one, whereas the notice margin
        // below has a line in either case.
        if (!maintenanceText(basis[u"baseline"]).isEmpty())
            facts.append(
                {QStringLiteral("Counting from"), maintenanceReading(basis[u"baseline"], kind)});
        facts.append(
            {QStringLiteral("Notify before"), maintenanceReading(basis[u"tolerance"], kind)});
    } else {
        if (!maintenanceText(basis[u"start_date"]).isEmpty())
            facts.append({QStringLiteral("Starts"), maintenanceDate(basis[u"start_date"])});
        // The unit is stored as a code: "1" is weeks, "2" is months, and anything else, a missing
        // unit included, is days. A tolerance of 2 with unit "1" reads "2 weeks".
        const QString unit = maintenanceText(basis[u"tolerance_unit"]);
        facts.append({QStringLiteral("Notify before"),
                      maintenanceNumber(basis[u"tolerance"]) + u' '
                          + (unit == u"1"       ? QStringLiteral("weeks")
                                 : unit == u"2" ? QStringLiteral("months")
                                                : QStringLiteral("days"))});
    }
    for (const auto &[label, value] : facts) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(30, 0, 0, 0);
        QLabel *name = maintenanceRuleWrapped(label, box, 12, 400, CV::muted(this));
        // The fixed width makes the values line up in a column, as each fact is a separate row
        // with no shared grid.
        name->setFixedWidth(110);
        row->addWidget(name);
        row->addWidget(maintenanceRuleWrapped(value, box, 12.5, 600), 1);
        column->addLayout(row);
    }
    QList<MaintenanceValue> intervals;
    // Filtering comes before the numbering, so entries that are not maps leave no gaps in the step
    // numbers.
    for (const MaintenanceValue &interval : basis[u"intervals"].items())
        if (interval.isMap())
            intervals.append(interval);
    const bool guided
        = std::any_of(intervals.begin(), intervals.end(), [](const MaintenanceValue &interval) {
              return !interval[u"guide_ids"].items().empty();
          });
    // A single interval without guides is already covered by the summary in the heading, so steps
    // are listed only for several intervals or when there are guides to name.
    if (intervals.size() > 1 || guided) {
        for (qsizetype i = 0; i < intervals.size(); ++i) {
            const MaintenanceValue &interval = intervals.at(i);
            auto *step = new QFrame(box);
            step->setObjectName(QStringLiteral("step"));
            step->setStyleSheet(QStringLiteral("QFrame#step{background:%1;border-radius:8px}")
                                    .arg(CV::field(this).name()));
            auto *stepColumn = new QVBoxLayout(step);
            stepColumn->setContentsMargins(10, 6, 10, 6);
            // The wording depends on "after": with it null, the third interval starts "3.  Every
            // ", otherwise "3.  After ", and amountOf() adds the length.
            stepColumn->addWidget(maintenanceRuleWrapped(
                QString::number(i + 1) + QStringLiteral(".  ")
                    + (interval[u"after"].isNull() ? QStringLiteral("Every ")
                                                   : QStringLiteral("After "))
                    + amountOf(interval, kind),
                step, 12.5, 600));
            // These are the guides of this one interval; the guides set on the rule itself are
            // shown by automation().
            const QString names = maintenanceRuleGuideNames(interval[u"guide_ids"], bootstrap());
            if (!names.isEmpty())
                stepColumn->addWidget(maintenanceRuleWrapped(QStringLiteral("\u2611 ") + names,
                                                             step, 12, 400, CV::muted(this)));
            column->addWidget(step);
        }
    }
    return box;
}

// Shows what the rule sets off when a service comes due: work orders, email and the people to be
// told. This card only reports settings and has no controls.
QWidget *MaintenanceRuleDetails::automation()
{
    auto *card = new Card(QStringLiteral("notifications_active"),
                          QStringLiteral("Work orders & notifications"), this);
    card->setObjectName(QStringLiteral("maintenance-rule-detail-automation"));
    QVBoxLayout *content = card->content();
    const bool orders = m_rule.data[u"create_work_order"].isTrue();
    content->addWidget(onOff(
        QStringLiteral("checklist"), QStringLiteral("Work orders"), orders,
        orders ? QStringLiteral("Created automatically") : QStringLiteral("Not created"), card));
    const QString guides = maintenanceRuleGuideNames(m_rule.data[u"guide_ids"], bootstrap());
    // The rule's guides are named only when work orders are created; with those off the line is
    // left out, even if guides are set.
    if (orders && !guides.isEmpty())
        content->addWidget(maintenanceRuleWrapped(guides, card, 12, 400, CV::muted(this)));
    const bool email = m_rule.data[u"notify_email"].isTrue();
    content->addWidget(onOff(QStringLiteral("mail_outline"), QStringLiteral("Email"), email,
                             email ? QStringLiteral("Sent to recipients") : QStringLiteral("Off"),
                             card));
    // The recipients are listed whether or not email is switched on.
    content->addWidget(
        maintenanceRuleWrapped(QStringLiteral("RECIPIENTS"), card, 11, 600, CV::muted(this)));
    const MaintenanceValue::List &ids = m_rule.data[u"notify_user_ids"].items();
    if (ids.empty()) {
        content->addWidget(maintenanceRuleWrapped(QStringLiteral("No one is notified."), card, 12.5,
                                                  400, CV::muted(this)));
    } else {
        auto *people = new QWidget(card);
        auto *wrap = new CVWrapLayout(6, 6, people);
        wrap->setContentsMargins(0, 0, 0, 0);
        // Names are looked up in the recipients list, or among the technicians if that list is
        // empty. The two are not merged. Without a bootstrap there are no choices to look in.
        const QList<MaintenanceChoice> choices = !m_bootstrap ? QList<MaintenanceChoice>()
            : !m_bootstrap->recipients.isEmpty()              ? m_bootstrap->recipients
                                                              : m_bootstrap->technicians;
        // An id with no matching choice still gets a chip: it falls back to "Unavailable user",
        // with the initials "UU".
        for (const MaintenanceValue &id : ids) {
            const QString label
                = maintenanceChoiceLabel(id, choices, QStringLiteral("Unavailable user"));
            // Initials and name are escaped because the label is written as HTML. The three values
            // go into a single arg() call, so a name containing something like "%2" is not taken
            // for a placeholder.
            auto *chip = new QLabel(QStringLiteral("<b style='color:%1'>%2</b>&nbsp; %3")
                                        .arg(maintenanceAccent(this).name(),
                                             maintenanceRecipientInitials(label).toHtmlEscaped(),
                                             maintenanceRecipientName(label).toHtmlEscaped()),
                                    people);
            chip->setObjectName(QStringLiteral("maintenance-rule-detail-person-")
                                + maintenanceText(id));
            // The chip shows the name without its bracketed ending, so the tooltip keeps the full
            // label to tell people with the same name apart.
            chip->setToolTip(label);
            chip->setMargin(6);
            chip->setStyleSheet(
                QStringLiteral("background:%1;border-radius:12px").arg(CV::field(this).name()));
            wrap->addWidget(chip);
        }
        content->addWidget(people);
    }
    // Mentioned only for this one mode; with any other value, or none, the card says nothing about
    // overlaps.
    if (m_rule.data[u"overlap_mode"].toText() == u"prefer_larger")
        content->addWidget(maintenanceRuleWrapped(
            QStringLiteral("When intervals overlap, the larger interval is used."), card, 12.5));
    return card;
}
