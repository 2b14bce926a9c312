/*
 * Builds a read-only pane for one maintenance record as a column of painted cards. The constructor
 * copies the record, derives the meter kind and the completed flag from it, and then calls one
 * builder per section; the builders read those members and return a widget for the column. Small
 * helpers make the labels, icons, buttons and label-value rows, and widgets created without a
 * parent get one when a layout takes them in. Buttons run callbacks from m_actions, and a missing
 * callback leaves its button out or disabled.
 */
#include "app/maintenance/service/maintenance_service_details.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_service_cells.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Theme colour roles for styledLabel. They count only when no explicit colour is passed.
enum class Ink { main, small, brand, accent };

// Platform texts are shown as plain text, never as markup.
QLabel *styledLabel(const QString &shown, qreal size, int weight, Ink ink, QWidget *parent,
                    std::optional<QColor> colour = std::nullopt)
{
    // Sizes are rounded to whole pixels, so 12.5 becomes 13 and 13.5 becomes 14. Word wrap is on
    // by default; callers that need a single line switch it off afterwards.
    auto *label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    // The closure looks the theme colours up whenever it runs instead of capturing them, so
    // running it again picks up the colours of the moment. An explicit colour is captured by value
    // and stays the same.
    const auto paint = [label, ink, colour] {
        QPalette palette = label->palette();
        QColor shownColour = colour.value_or(CV::ink(label));
        if (!colour) {
            if (ink == Ink::small)
                shownColour = CV::muted(label);
            else if (ink == Ink::brand)
                shownColour = CV::brand();
            else if (ink == Ink::accent)
                shownColour = maintenanceAccent(label);
        }
        palette.setColor(QPalette::WindowText, shownColour);
        label->setPalette(palette);
    };
    paint();
    new CVThemeDependency(label, paint);
    return label;
}

// The icon's name is the label's own text, drawn in the icon font. The box is two pixels larger
// than the size, so 17 gives 19 by 19. An explicit colour wins over accent, and without either the
// icon is muted.
QLabel *icon(const QString &name, qreal size, QWidget *parent,
             std::optional<QColor> colour = std::nullopt, bool accent = false)
{
    auto *label = new QLabel(name, parent);
    label->setFont(cvIconFont(size));
    label->setFixedSize(int(size) + 2, int(size) + 2);
    label->setAlignment(Qt::AlignCenter);
    const auto paint = [label, colour, accent] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         colour.value_or(accent ? maintenanceAccent(label) : CV::muted(label)));
        label->setPalette(palette);
    };
    paint();
    new CVThemeDependency(label, paint);
    return label;
}

// Makes a button that runs onClick. An empty callback gives a disabled button even when enabled is
// true, so callers that wrap a callback in a lambda have to test the inner one themselves.
QPushButton *button(const QString &label, const QString &objectName, bool enabled,
                    std::function<void()> onClick, QWidget *parent = nullptr, bool flat = true)
{
    auto *pushButton = new QPushButton(label, parent);
    pushButton->setObjectName(objectName);
    pushButton->setFlat(flat);
    // This test has to come before the connect below, which moves onClick away and leaves nothing
    // dependable to test.
    pushButton->setEnabled(enabled && bool(onClick));
    pushButton->setCursor(Qt::PointingHandCursor);
    // The button is also the context object, so the connection and the stored callback go when the
    // button does.
    QObject::connect(pushButton, &QPushButton::clicked, pushButton, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return pushButton;
}

// The toolbar's look: filled for the main action, outlined for the rest, in
// the theme the button shows under.
QPushButton *styled(QPushButton *button, bool filled)
{
    // The sheet is built from the button inside the closure, so each run works from the button's
    // state at that time.
    const auto paint
        = [button, filled] { button->setStyleSheet(maintenanceButtonSheet(button, filled)); };
    paint();
    new CVThemeDependency(button, paint);
    return button;
}

// A card with an icon, a title, an optional action at its right and an
// optional stripe down its left edge.
class ServiceCard : public QWidget
{
public:
    // Content and action may come without a parent: the card's layout adopts them. An action is
    // placed only in the heading row, so it needs a title; with an empty title the icon name is
    // ignored too.
    ServiceCard(const QString &iconName, const QString &title, QWidget *content, QWidget *action,
                std::optional<QColor> stripe, QWidget *parent = nullptr, qreal radius = 12)
        : QWidget(parent)
        , m_stripe(stripe)
        , m_radius(radius)
    {
        auto *column = new QVBoxLayout(this);
        // The stripe is 4 pixels wide, so the left margin grows from 16 to 20 and the content
        // keeps its distance of 16 from the coloured edge.
        column->setContentsMargins(stripe ? 20 : 16, 14, 16, 16);
        column->setSpacing(10);
        if (!title.isEmpty()) {
            auto *heading = new QHBoxLayout;
            heading->setSpacing(8);
            heading->addWidget(icon(iconName, 17, this, std::nullopt, true));
            heading->addWidget(styledLabel(title, 14, 600, Ink::main, this), 1);
            if (action)
                heading->addWidget(action);
            column->addLayout(heading);
        }
        if (content)
            column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of half a pixel centres the 1-pixel border on whole pixels; without it the
        // line would be smeared over two pixels and partly cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(box, m_radius, m_radius);
        painter.fillPath(outline, CV::cardColour(this));
        if (m_stripe) {
            // Clipping to the outline makes the stripe follow the rounded corners. The restore has
            // to come before the border is drawn, or the clip would cut away the outer half of the
            // line. The border goes last so that it lies over both the fill and the stripe.
            painter.save();
            painter.setClipPath(outline);
            painter.fillRect(QRectF(box.left(), box.top(), 4, box.height()), *m_stripe);
            painter.restore();
        }
        painter.setPen(QPen(CV::border(this), 1));
        painter.drawPath(outline);
    }

private:
    std::optional<QColor> m_stripe;
    qreal m_radius;
};

// Label and value rows: the label in a 112-wide column.
class Facts : public QWidget
{
public:
    explicit Facts(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(6);
        m_grid->setColumnMinimumWidth(0, 112);
        m_grid->setColumnStretch(1, 1);
    }

    // Appends one row and returns this, so that calls can be chained. The value can be selected
    // with the mouse, for copying; the label cannot.
    Facts *add(const QString &label, const QString &value)
    {
        // A fresh QGridLayout already reports one row, so the first pair lands in row 1 and row 0
        // stays empty. After that each call gets the next free row.
        const int row = m_grid->rowCount();
        QLabel *name = styledLabel(label, 12, 400, Ink::small, this);
        // The column's minimum width alone would let a long label push the values to the right;
        // the fixed width makes it wrap instead.
        name->setFixedWidth(112);
        m_grid->addWidget(name, row, 0, Qt::AlignTop);
        QLabel *shown = styledLabel(value, 13, 400, Ink::main, this);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_grid->addWidget(shown, row, 1, Qt::AlignTop);
        return this;
    }

private:
    QGridLayout *m_grid;
};

// The kind is matched exactly; an empty or unknown one gives the no-value marker instead of an
// empty cell.
QString meterName(const QString &kind)
{
    if (kind == u"hours")
        return QStringLiteral("Engine hours");
    if (kind == u"km")
        return QStringLiteral("Distance");
    if (kind == u"time")
        return QStringLiteral("Calendar");
    return kMaintenanceNoValue;
}

// Maps a status text to its warning colour. When tinted comes back false the returned colour is
// invalid and must not be painted with; dueCard turns that case into an empty optional, which
// means normal ink and no stripe.
QColor toneOf(const QString &status, bool *tinted)
{
    *tinted = true;
    if (status == u"Overdue")
        return kServiceRed;
    if (status == u"Due now")
        return kServiceAmber;
    if (status == u"Serviced")
        return kServiceGreen;
    *tinted = false;
    return {};
}

// A tag of the header: icon and text in a bordered box.
class Tag : public QWidget
{
public:
    Tag(const QString &iconName, const QString &shown, QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        row->addWidget(icon(iconName, 13, this));
        QLabel *label = styledLabel(shown, 11, 600, Ink::main, this);
        // styledLabel switches wrapping on; a tag keeps its text on one line.
        label->setWordWrap(false);
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CV::border(this), 1));
        painter.setBrush(CV::field(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// The circle of the header's person row: an icon or initials on a tint.
class Badge : public QLabel
{
public:
    Badge(const QString &shown, bool isIcon, QColor colour, QWidget *parent)
        : QLabel(shown, parent)
        , m_colour(colour)
    {
        // Both dimensions are fixed and equal because the ellipse is drawn into the whole
        // rectangle; unequal sides would give an oval.
        setFixedSize(32, 32);
        setAlignment(Qt::AlignCenter);
        if (isIcon) {
            setFont(cvIconFont(18));
        } else {
            QFont bold = font();
            bold.setPixelSize(13);
            bold.setWeight(QFont::Bold);
            setFont(bold);
        }
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_colour;
        tint.setAlphaF(0.13);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(rect());
        // QLabel::paintEvent opens its own painter on this widget, and only one may be active at a
        // time, so this one has to end first. The order also puts the icon or initials on top of
        // the circle.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_colour;
};

} // namespace

// The kind and the completed flag are set before the body runs because the section builders depend
// on them. Completed requires "cleared" to be a true boolean; a missing value counts as open.
MaintenanceServiceDetails::MaintenanceServiceDetails(const MaintenanceRecord &record,
                                                     std::optional<MaintenanceBootstrap> bootstrap,
                                                     MaintenanceDetailsActions actions,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_record(record)
    , m_bootstrap(std::move(bootstrap))
    , m_actions(std::move(actions))
    , m_kind(maintenanceServiceKind(record.data))
    , m_completed(record.data[u"cleared"].isTrue())
{
    setObjectName(QStringLiteral("maintenance-service-details-body"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(header());
    column->addSpacing(2);
    // The toolbar is null when there is nothing to offer, and then it takes no place in the
    // column.
    if (QWidget *tools = toolbar())
        column->addWidget(tools);
    column->addSpacing(2);
    column->addWidget(dueCard());
    column->addWidget(ruleCard());
    column->addWidget(assetCard());
    column->addWidget(workOrderCard());
    column->addWidget(notesCard());
    column->addWidget(mailCard());
    if (m_completed)
        column->addWidget(recordedCard());
    // The stretch takes up spare height, so the cards stay together at the top of a tall pane.
    column->addStretch(1);
}

// Builds the top card in three parts: tags, title with the asset line, and the person row below a
// divider. The body has no parent until ServiceCard adopts it at the end.
QWidget *MaintenanceServiceDetails::header()
{
    const MaintenanceValue &data = m_record.data;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *tags = new QWidget(body);
    auto *wrap = new CVWrapLayout(6, 6, tags);
    wrap->addWidget(new Tag(QStringLiteral("sell"),
                            maintenanceDisplayId(MaintenanceSection::service, m_record.id), tags));
    const QString type = trimmedText(data[u"type_label"]);
    if (!type.isEmpty())
        wrap->addWidget(new Tag(QStringLiteral("build"), type, tags));
    wrap->addWidget(new MaintenanceServiceDue(m_record, tags));
    column->addWidget(tags);

    QLabel *title = styledLabel(serviceRuleName(m_record), 20, 700, Ink::main, body);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(title);

    // Empty parts are skipped before joining, so a record with just a name shows no stray
    // separator. With neither a subtitle nor a name the whole row goes, and the serial number with
    // it.
    QStringList asset;
    for (const QString &part : {m_record.subtitle.trimmed(), trimmedText(data[u"asset_name"])})
        if (!part.isEmpty())
            asset.append(part);
    if (!asset.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(icon(QStringLiteral("local_shipping"), 15, body, CV::brand()));
        QLabel *line = styledLabel(asset.join(kServiceDot), 13, 600, Ink::brand, body);
        line->setWordWrap(false);
        row->addWidget(line);
        const QString serial = trimmedText(data[u"asset_serial"]);
        if (!serial.isEmpty())
            row->addWidget(styledLabel(u'(' + serial + u')', 12, 400, Ink::small, body));
        row->addStretch(1);
        column->addLayout(row);
    }

    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);

    auto *person = new QHBoxLayout;
    person->setSpacing(10);
    const QString assignee = trimmedText(data[u"assigned_to_name"]);
    QString label;
    QString value;
    bool valueSmall = false;
    Badge *badge = nullptr;
    // The first match wins. A completed service shows its completion even if somebody is assigned,
    // and an assignee is shown whether or not there is a work order. Without an assignee, an
    // existing work order reads "Not assigned"; without an order the service is outstanding. The
    // last two set valueSmall, which prints the value in light, muted type because it is not a
    // name or a date.
    if (m_completed) {
        badge = new Badge(QStringLiteral("check"), true, kServiceGreen, body);
        label = QStringLiteral("Completed");
        value = maintenanceDateTime(data[u"cleared_at"], QStringLiteral("Service recorded"));
    } else if (!assignee.isEmpty()) {
        badge = new Badge(serviceInitials(assignee), false, maintenanceAccent(this), body);
        label = QStringLiteral("Assigned to");
        value = assignee;
    } else if (!serviceWorkOrderId(m_record).isEmpty()) {
        badge = new Badge(QStringLiteral("person_off"), true, CV::muted(this), body);
        label = QStringLiteral("Work order");
        value = QStringLiteral("Not assigned");
        valueSmall = true;
    } else {
        badge = new Badge(QStringLiteral("error_outline"), true, kServiceAmber, body);
        label = QStringLiteral("Status");
        value = QStringLiteral("Outstanding \u00B7 no work order yet");
        valueSmall = true;
    }
    person->addWidget(badge);
    auto *words = new QVBoxLayout;
    words->setSpacing(1);
    words->addWidget(styledLabel(label, 11, 400, Ink::small, body));
    words->addWidget(styledLabel(value, 13.5, valueSmall ? 400 : 600,
                                 valueSmall ? Ink::small : Ink::main, body));
    person->addLayout(words, 1);
    // Offered while the service is open and the workspace supplies assign, even when no work order
    // exists yet. The caption depends on the assignee alone.
    if (!m_completed && m_actions.assign)
        person->addWidget(
            button(assignee.isEmpty() ? QStringLiteral("Assign") : QStringLiteral("Change"),
                   QStringLiteral("maintenance-service-details-header-assign"), m_actions.enabled,
                   m_actions.assign, body));
    column->addLayout(person);

    // The empty title suppresses the heading row, so the body fills the card by itself.
    auto *card = new ServiceCard({}, {}, body, nullptr, std::nullopt, nullptr, 14);
    card->setObjectName(QStringLiteral("maintenance-service-details-header"));
    return card;
}

// Builds the row of action buttons, or returns null when there is no completion callback, no work
// order and no menu entry. The caller has to check for null.
QWidget *MaintenanceServiceDetails::toolbar()
{
    const QString order = serviceWorkOrderId(m_record);
    if (!m_actions.markComplete && order.isEmpty() && m_actions.menu.isEmpty())
        return nullptr;
    auto *bar = new QWidget;
    auto *wrap = new CVWrapLayout(8, 8, bar);
    if (m_actions.markComplete) {
        QPushButton *complete = button(QStringLiteral("Mark complete"),
                                       QStringLiteral("maintenance-service-details-complete"),
                                       m_actions.enabled, m_actions.markComplete, bar, false);
        complete->setDefault(true);
        wrap->addWidget(styled(complete, true));
    }
    // The lambda passed here is never empty, so button() cannot tell that openOrder is missing;
    // that is why it is tested in the enabled argument. The lambda holds copies of the callback
    // and the order id and does not reach back into this widget.
    if (!order.isEmpty())
        wrap->addWidget(styled(button(
                                   QStringLiteral("Open work order"),
                                   QStringLiteral("maintenance-service-details-order"),
                                   m_actions.enabled && bool(m_actions.openOrder),
                                   [open = m_actions.openOrder, order] {
                                       if (open)
                                           open(order);
                                   },
                                   bar, false),
                               false));
    if (!m_actions.menu.isEmpty()) {
        // The empty lambda is there because button() disables a button without a callback. The
        // click itself has nothing to do, since the attached menu opens.
        QPushButton *more = button(
            QStringLiteral("More"), QStringLiteral("maintenance-service-details-menu"),
            m_actions.enabled, [] {}, bar, false);
        more->setToolTip(QStringLiteral("More actions"));
        // setMenu does not take ownership, so the menu is made a child of the button and is
        // deleted with it.
        auto *menu = new QMenu(more);
        for (const MaintenanceMenuItem &item : m_actions.menu) {
            QAction *entry = menu->addAction(item.label);
            entry->setToolTip(item.detail);
            // The action is copied into the connection, so the entry does not depend on the list
            // item after the loop.
            QObject::connect(entry, &QAction::triggered, menu, [run = item.action] {
                if (run)
                    run();
            });
        }
        more->setMenu(menu);
        wrap->addWidget(styled(more, false));
    }
    return bar;
}

// Shows the due summary in large type above the figures behind it. One tone colours both the
// summary and the stripe, so the two cannot disagree.
QWidget *MaintenanceServiceDetails::dueCard()
{
    const MaintenanceValue &data = m_record.data;
    const QString summary = maintenanceServiceDueSummary(data);
    // A summary of "Due now" replaces the status, because toneOf knows that text: the summary and
    // the stripe turn amber whatever the status says. Otherwise the status decides, so "Overdue"
    // gives red, and a text toneOf does not know leaves the card plain.
    const QString status
        = summary == u"Due now" ? summary : maintenanceServiceStatus(data, m_record.status);
    bool tinted = false;
    const QColor tone = toneOf(status, &tinted);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *due = styledLabel(summary, 18, 700, Ink::main, body,
                              tinted ? std::optional<QColor>(tone) : std::nullopt);
    due->setObjectName(QStringLiteral("maintenance-service-details-due"));
    column->addWidget(due);
    auto *facts = new Facts(body);
    // The same "due" field holds a date for calendar rules and a meter reading for the others, so
    // the kind selects the formatter. A calendar rule has no meter, hence no "Current meter" row.
    const bool calendar = m_kind == u"time";
    facts->add(QStringLiteral("Notification at"),
               calendar ? maintenanceDate(data[u"due"]) : maintenanceReading(data[u"due"], m_kind));
    if (!calendar)
        facts->add(QStringLiteral("Current meter"),
                   maintenanceReading(data[u"current_reading"], m_kind, kMaintenanceNoValue, 1));
    facts->add(QStringLiteral("Created"), maintenanceDateTime(data[u"created_at"]));
    column->addWidget(facts);
    return new ServiceCard(QStringLiteral("event_note"),
                           m_completed ? QStringLiteral("Service") : QStringLiteral("Service due"),
                           body, nullptr, tinted ? std::optional<QColor>(tone) : std::nullopt);
}

// The button appears when the record names a rule. It is enabled by the presence of openRule alone
// and does not consult m_actions.enabled.
QWidget *MaintenanceServiceDetails::ruleCard()
{
    const QString ruleId = trimmedText(m_record.data[u"rule_id"]);
    QWidget *action = nullptr;
    if (!ruleId.isEmpty())
        action = button(QStringLiteral("Open rule"),
                        QStringLiteral("maintenance-service-details-rule"),
                        bool(m_actions.openRule), [open = m_actions.openRule, ruleId] {
                            if (open)
                                open(ruleId);
                        });
    const QString type = trimmedText(m_record.data[u"type_label"]);
    auto *facts = new Facts;
    facts->add(QStringLiteral("Rule"), serviceRuleName(m_record))
        ->add(QStringLiteral("Type"), type.isEmpty() ? kMaintenanceNoValue : type)
        ->add(QStringLiteral("Meter"), meterName(m_kind));
    return new ServiceCard(QStringLiteral("account_tree"), QStringLiteral("Maintenance rule"),
                           facts, action, std::nullopt);
}

// Reference and name keep their rows and show the no-value marker when empty, while the serial
// number's row is left out.
QWidget *MaintenanceServiceDetails::assetCard()
{
    const MaintenanceValue &data = m_record.data;
    QString name = trimmedText(data[u"asset_name"]);
    // The record's own name comes first. The lookup among the bootstrap's assets is a fallback
    // that needs both the bootstrap and an asset id; both are optional, so they are tested before
    // being dereferenced.
    if (name.isEmpty() && m_bootstrap && m_record.assetId)
        name = maintenanceChoiceLabel(MaintenanceValue(*m_record.assetId), m_bootstrap->assets, {});
    const QString reference = m_record.subtitle.trimmed();
    auto *facts = new Facts;
    facts->add(QStringLiteral("Reference"), reference.isEmpty() ? kMaintenanceNoValue : reference)
        ->add(QStringLiteral("Name"), name.isEmpty() ? kMaintenanceNoValue : name);
    const QString serial = trimmedText(data[u"asset_serial"]);
    if (!serial.isEmpty())
        facts->add(QStringLiteral("Serial number"), serial);
    return new ServiceCard(QStringLiteral("local_shipping"), QStringLiteral("Asset"), facts,
                           nullptr, std::nullopt);
}

// Without an order the content is a single sentence, worded by whether the service is completed,
// and the card has no button. With one it shows the order and its assignee.
QWidget *MaintenanceServiceDetails::workOrderCard()
{
    const MaintenanceValue &data = m_record.data;
    const QString order = serviceWorkOrderId(m_record);
    QWidget *content = nullptr;
    QWidget *action = nullptr;
    if (order.isEmpty()) {
        content = styledLabel(
            m_completed ? QStringLiteral("No work order was linked to this service.")
                        : QStringLiteral("No work order yet. Mark complete creates one when the "
                                         "rule uses a guide."),
            12.5, 400, Ink::small, nullptr);
    } else {
        const QString assignee = trimmedText(data[u"assigned_to_name"]);
        // Here the button depends on the order and the callback, not on the completed flag that
        // the header also tests.
        if (m_actions.assign)
            action
                = button(assignee.isEmpty() ? QStringLiteral("Assign") : QStringLiteral("Change"),
                         QStringLiteral("maintenance-service-details-assign"), m_actions.enabled,
                         m_actions.assign, nullptr);
        QStringList label;
        const QString shownLabel = trimmedText(data[u"work_order_label"]);
        if (!shownLabel.isEmpty())
            label.append(shownLabel);
        // The display id is added in every case, so the row has text even when the order has no
        // label.
        label.append(maintenanceDisplayId(MaintenanceSection::orders, MaintenanceValue(order)));
        auto *facts = new Facts;
        facts->add(QStringLiteral("Work order"), label.join(kServiceDot))
            ->add(QStringLiteral("Assigned to"),
                  assignee.isEmpty() ? QStringLiteral("Not assigned") : assignee);
        content = facts;
    }
    return new ServiceCard(QStringLiteral("assignment"), QStringLiteral("Work order"), content,
                           action, std::nullopt);
}

// Both the button's caption and the label's style follow from whether the trimmed notes are empty,
// so notes of blanks alone count as none.
QWidget *MaintenanceServiceDetails::notesCard()
{
    const QString notes = trimmedText(m_record.data[u"notes"]);
    QWidget *action = nullptr;
    if (m_actions.editNotes)
        action = button(notes.isEmpty() ? QStringLiteral("Add notes") : QStringLiteral("Edit"),
                        QStringLiteral("maintenance-service-details-notes"), m_actions.enabled,
                        m_actions.editNotes, nullptr);
    // The label has no parent yet; ServiceCard's layout takes it over.
    QLabel *content = notes.isEmpty()
        ? styledLabel(QStringLiteral("No notes recorded."), 12.5, 400, Ink::small, nullptr)
        : styledLabel(notes, 13, 400, Ink::main, nullptr);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return new ServiceCard(QStringLiteral("notes"), QStringLiteral("Notes"), content, action,
                           std::nullopt);
}

QWidget *MaintenanceServiceDetails::mailCard()
{
    const MaintenanceValue &data = m_record.data;
    const QString error = trimmedText(data[u"delivery_error"]);
    const bool sent = data[u"sent"].isTrue();
    auto *facts = new Facts;
    // An error outranks the sent flag. A record with both reads "Not delivered", yet still lists
    // the sent time below, followed by the error text, and the card gets the red stripe and the
    // unread icon.
    facts->add(QStringLiteral("Status"),
               !error.isEmpty() ? QStringLiteral("Not delivered")
                   : sent       ? QStringLiteral("Sent")
                                : QStringLiteral("Not sent"));
    if (sent)
        facts->add(QStringLiteral("Sent"), maintenanceDateTime(data[u"sent_at"]));
    if (!error.isEmpty())
        facts->add(QStringLiteral("Error"), error);
    return new ServiceCard(error.isEmpty() ? QStringLiteral("mail_outline")
                                           : QStringLiteral("mark_email_unread"),
                           QStringLiteral("Email"), facts, nullptr,
                           error.isEmpty() ? std::nullopt : std::optional<QColor>(kServiceRed));
}

// Called only for completed services. Calendar rules have no meter, so they show the completion
// time alone.
QWidget *MaintenanceServiceDetails::recordedCard()
{
    const MaintenanceValue &data = m_record.data;
    auto *facts = new Facts;
    facts->add(QStringLiteral("Completed"), maintenanceDateTime(data[u"cleared_at"]));
    if (m_kind != u"time") {
        bool number = false;
        // The parse serves as a check: text that is not a number clears the flag, and a reading of
        // zero or less counts as not recorded. Both show the no-value marker, while 1250 passes
        // and is formatted from the original field.
        const double reading = maintenanceText(data[u"cleared_reading"]).toDouble(&number);
        facts->add(QStringLiteral("Reading"),
                   number && reading > 0 ? maintenanceReading(data[u"cleared_reading"], m_kind)
                                         : kMaintenanceNoValue);
    }
    return new ServiceCard(QStringLiteral("check"), QStringLiteral("Service recorded"), facts,
                           nullptr, kServiceGreen);
}
