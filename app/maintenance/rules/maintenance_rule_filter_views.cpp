/*
 * Offers the rule list's filters in two forms: a row of removable chips for the active ones, and a
 * dialog to choose them. A scope is a customer, site or asset held as one string id, and both
 * forms turn it into text through the same label function. The chips report a new filter set
 * through a callback and do not update themselves. The dialog edits its own copies, redraws from
 * them after each choice and hands back a set only when applied.
 */
#include "app/maintenance/rules/maintenance_rule_filter_views.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Codes with their labels, in the order the dialog shows them; the chip texts are looked up here
// as well.
const QList<QPair<QString, QString>> kIntervalKinds {
    {QStringLiteral("hours"), QStringLiteral("Engine hours")},
    {QStringLiteral("km"), QStringLiteral("Distance")},
    {QStringLiteral("time"), QStringLiteral("Calendar")},
};

// The strings must match the kinds set in maintenanceRuleScopeOptions(). Anything else, "Asset"
// included, gets the last icon.
QString kindIcon(const QString &kind)
{
    if (kind == u"Customer")
        return QStringLiteral("business");
    if (kind == u"Site")
        return QStringLiteral("place");
    return QStringLiteral("local_shipping");
}

// The #pill selector keeps fill and border on the frame alone. QLabel derives from QFrame, so a
// plain QFrame rule would also draw a box around the text inside. HexArgb is needed to keep the
// alpha values; the default name() leaves them out.
QString pillSheet(const QWidget *context)
{
    QColor fill = CV::brand();
    fill.setAlphaF(0.08);
    QColor border = CV::brand();
    border.setAlphaF(0.25);
    return QStringLiteral("QFrame#pill{background:%1;border:1px solid %2;border-radius:14px}")
               .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb))
        + QStringLiteral("QLabel{color:%1}").arg(CV::ink(context).name());
}

// A pill with its text and a close button.
QWidget *pill(const QString &key, const QString &text, QWidget *parent,
              std::function<void()> remove)
{
    auto *frame = new QFrame(parent);
    // The style sheet selects by this name, so every pill shares it and the key is kept in the
    // accessible name and a property instead.
    frame->setObjectName(QStringLiteral("pill"));
    frame->setAccessibleName(key);
    frame->setProperty("maintenanceKey", key);
    frame->setStyleSheet(pillSheet(parent));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(maintenanceRuleLabel(text, frame, 12));
    auto *close = new QToolButton(frame);
    close->setObjectName(key + QStringLiteral("-remove"));
    close->setAutoRaise(true);
    close->setFixedSize(28, 28);
    close->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(parent), 14));
    close->setToolTip(QStringLiteral("Remove ") + text);
    // With the frame as context, the connection ends when the pill is destroyed.
    QObject::connect(close, &QToolButton::clicked, frame, std::move(remove));
    row->addWidget(close);
    return frame;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = maintenanceRuleLabel(text, parent, 12, 600);
    setMaintenanceTextColour(label, CV::muted(parent));
    return label;
}

} // namespace

// Puts customers, sites and assets into one list, in that order, which is also the order of the
// matches. The prefix keeps equal ids apart: customer 7 becomes "customer-7" and site 7 becomes
// "site-7".
QList<MaintenanceRuleScopeOption> maintenanceRuleScopeOptions(const MaintenanceBootstrap &bootstrap)
{
    QList<MaintenanceRuleScopeOption> options;
    const auto add
        = [&](const QList<MaintenanceChoice> &choices, const QString &prefix, const QString &kind) {
              for (const MaintenanceChoice &choice : choices)
                  options.append({prefix + choice.id, kind, choice.label});
          };
    add(bootstrap.customers, QStringLiteral("customer-"), QStringLiteral("Customer"));
    add(bootstrap.sites, QStringLiteral("site-"), QStringLiteral("Site"));
    add(bootstrap.assets, QStringLiteral("asset-"), QStringLiteral("Asset"));
    return options;
}

// Finds the text anywhere in a label, but only at the start of a kind, ignoring case. "si" offers
// all sites plus whatever has "si" in its label, up to the limit; an empty query matches
// everything.
QList<MaintenanceRuleScopeOption>
maintenanceRuleScopeMatches(const QList<MaintenanceRuleScopeOption> &options, const QString &query)
{
    const QString q = query.trimmed().toLower();
    QList<MaintenanceRuleScopeOption> matches;
    for (const MaintenanceRuleScopeOption &option : options) {
        // Stops at 25 in list order. With 30 customers and no query, sites and assets appear only
        // once the user types.
        if (matches.size() == 25)
            break;
        if (q.isEmpty() || option.label.toLower().contains(q)
            || option.kind.toLower().startsWith(q))
            matches.append(option);
    }
    return matches;
}

// Gives "Site · " and the label for a known scope. A scope that is not found, or a call without a
// bootstrap, still yields a text: "site-12" becomes "Site · unavailable", and a scope with nothing
// before the first dash becomes "Location · unavailable".
QString maintenanceRuleScopeLabel(const QString &scope, const MaintenanceBootstrap *bootstrap)
{
    if (bootstrap)
        for (const MaintenanceRuleScopeOption &option : maintenanceRuleScopeOptions(*bootstrap))
            if (option.id == scope)
                return option.kind + QStringLiteral(" \u00b7 ") + option.label;
    QString kind = scope.section(u'-', 0, 0);
    if (kind.isEmpty())
        kind = QStringLiteral("Location");
    else
        kind[0] = kind[0].toUpper();
    return kind + QStringLiteral(" \u00b7 unavailable");
}

// Gives nothing for an unknown code, so the caller picks the fallback; the chips show the bare
// code.
std::optional<QString> maintenanceRuleIntervalKindLabel(const QString &kind)
{
    for (const auto &[code, label] : kIntervalKinds)
        if (code == kind)
            return label;
    return std::nullopt;
}

// Builds the row once from the given filters. Each chip holds the complete filter set that remains
// without it, worked out here, so a click only has to pass that set on.
MaintenanceRuleFilterChips::MaintenanceRuleFilterChips(
    const MaintenanceRuleFilters &filters, const MaintenanceBootstrap &bootstrap,
    std::function<void(MaintenanceRuleFilters)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("maintenance-rule-filter-chips"));
    auto *layout = new CVWrapLayout(8, 6, this);
    layout->setContentsMargins(16, 8, 16, 8);
    for (const QString &type : filters.types())
        addChip(QStringLiteral("maintenance-rule-chip-type-") + type,
                QStringLiteral("Type: ") + maintenanceTypeLabel(type).value_or(type),
                filters.without(type));
    for (const QString &kind : filters.kinds())
        addChip(QStringLiteral("maintenance-rule-chip-kind-") + kind,
                QStringLiteral("Interval: ")
                    + maintenanceRuleIntervalKindLabel(kind).value_or(kind),
                filters.without(std::nullopt, kind));
    if (filters.scope())
        addChip(QStringLiteral("maintenance-rule-chip-scope"),
                maintenanceRuleScopeLabel(*filters.scope(), &bootstrap),
                filters.without(std::nullopt, std::nullopt, true));
    auto *clear = new QPushButton(QStringLiteral("Clear all"), this);
    clear->setObjectName(QStringLiteral("maintenance-rule-filter-clear"));
    clear->setFlat(true);
    // Passes an empty filter set. The button is added even when there are no chips.
    connect(clear, &QPushButton::clicked, this, [this] { m_onChange(MaintenanceRuleFilters {}); });
    layout->addWidget(clear);
}

// Needs the layout set in the constructor. The remaining filters are captured by value, as the
// click comes long after this call has returned.
void MaintenanceRuleFilterChips::addChip(const QString &key, const QString &text,
                                         MaintenanceRuleFilters without)
{
    layout()->addWidget(pill(key, text, this, [this, without] { m_onChange(without); }));
}

void MaintenanceRuleFilterChips::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::cardColour(this));
}

// Copies the filters into members and lets the controls change only those. Cancel and the close
// button therefore need no undo: they close without a value, and the caller's filters stay as they
// were.
MaintenanceRuleFilterDialog::MaintenanceRuleFilterDialog(MaintenanceBootstrap bootstrap,
                                                         const MaintenanceRuleFilters &filters,
                                                         bool intervalTypes, const QString &title,
                                                         QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_bootstrap(std::move(bootstrap))
    , m_types(filters.types())
    , m_kinds(filters.kinds())
    , m_scope(filters.scope())
{
    setObjectName(QStringLiteral("maintenance-rule-filter-dialog"));
    setMaximumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(maintenanceIcon(QStringLiteral("filter_list"), CV::ink(this), 20).pixmap(20));
    header->addWidget(icon);
    header->addWidget(maintenanceRuleLabel(title, this, 16, 600), 1);
    auto *close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(this), 18));
    connect(close, &QToolButton::clicked, this, [this] { MaintenanceRuleDialogCard::close(); });
    header->addWidget(close);
    layout->addLayout(header);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    QList<QPair<QString, QString>> types;
    // The label is dereferenced without a test, so every code in maintenanceTypeCodes() must have
    // one.
    for (const QString &code : maintenanceTypeCodes())
        types.append({code, *maintenanceTypeLabel(code)});
    column->addWidget(heading(QStringLiteral("Maintenance type"), body));
    column->addWidget(chips(types, m_types, QStringLiteral("type")));
    // Without this section m_kinds keeps the kinds passed in; they are still part of chosen() and
    // are cleared by Reset.
    if (intervalTypes) {
        column->addWidget(heading(QStringLiteral("Interval type"), body));
        column->addWidget(chips(kIntervalKinds, m_kinds, QStringLiteral("kind")));
    }
    column->addWidget(heading(QStringLiteral("Customer, site or asset"), body));
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("maintenance-rule-filter-scope"));
    m_search->setPlaceholderText(QStringLiteral("Search customers, sites or assets\u2026"));
    m_search->addAction(maintenanceIcon(QStringLiteral("search"), CV::muted(this), 18),
                        QLineEdit::LeadingPosition);
    column->addWidget(m_search);
    m_offers = new QListWidget(body);
    m_offers->setMaximumSize(476, 260);
    column->addWidget(m_offers);
    // Unlike the chips of the filter row, this pill lives as long as the dialog; refresh() shows
    // or hides it and replaces its text. It needs the name "pill" for the style sheet to apply.
    m_scopeChip = new QFrame(body);
    m_scopeChip->setObjectName(QStringLiteral("pill"));
    m_scopeChip->setAccessibleName(QStringLiteral("maintenance-rule-filter-scope-selected"));
    m_scopeChip->setStyleSheet(pillSheet(this));
    auto *chipRow = new QHBoxLayout(m_scopeChip);
    chipRow->setContentsMargins(8, 0, 0, 0);
    auto *pin = new QLabel(m_scopeChip);
    pin->setPixmap(maintenanceIcon(QStringLiteral("place"), CV::ink(this), 16).pixmap(16));
    chipRow->addWidget(pin);
    m_scopeChipText = maintenanceRuleLabel(QString(), m_scopeChip, 12);
    chipRow->addWidget(m_scopeChipText, 1);
    auto *removeScope = new QToolButton(m_scopeChip);
    removeScope->setObjectName(QStringLiteral("maintenance-rule-filter-scope-remove"));
    removeScope->setAutoRaise(true);
    removeScope->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(this), 14));
    connect(removeScope, &QToolButton::clicked, this, [this] { chooseScope(std::nullopt); });
    chipRow->addWidget(removeScope);
    column->addWidget(m_scopeChip);
    column->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto *buttons = new QHBoxLayout;
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setObjectName(QStringLiteral("maintenance-rule-filter-reset"));
    // Empties the choices but keeps the dialog open, so nothing reaches the caller until Apply.
    // chooseScope() comes last because it redraws from the lists cleared before it.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_types.clear();
        m_kinds.clear();
        chooseScope(std::nullopt);
    });
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { MaintenanceRuleDialogCard::close(); });
    buttons->addWidget(cancel);
    auto *apply = new QPushButton(QStringLiteral("Apply filters"), this);
    apply->setObjectName(QStringLiteral("maintenance-rule-filter-apply"));
    apply->setDefault(true);
    // The variant's type is what tells Apply from a dismissal in showMaintenanceRuleFilters().
    connect(apply, &QPushButton::clicked, this,
            [this] { MaintenanceRuleDialogCard::close(QVariant::fromValue(chosen())); });
    buttons->addWidget(apply);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refreshOffers(); });
    // Enter takes the highlighted offer. refreshOffers() highlights the first row, so typing and
    // pressing Enter picks the top match; with no matches nothing happens.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        QListWidgetItem *item
            = m_offers->currentItem() ? m_offers->currentItem() : m_offers->item(0);
        if (item)
            chooseScope(item->data(Qt::UserRole).toString());
    });
    // Choosing a scope hides the list without refilling it, so the clicked item is not deleted
    // while its own signal is being handled.
    connect(m_offers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseScope(item->data(Qt::UserRole).toString()); });
    resize(520, 560);
    // Has to come after all controls exist, since it touches the chips, the search field, the
    // list, the scope pill and the Reset button.
    refresh();
}

// Builds one checkable button per label and ties it to `set`. The reference is kept by the click
// handlers, so it must be a member that lives as long as the buttons, not a local list.
QWidget *MaintenanceRuleFilterDialog::chips(const QList<QPair<QString, QString>> &labels,
                                            QStringList &set, const QString &prefix)
{
    auto *holder = new QWidget(this);
    auto *layout = new CVWrapLayout(8, 8, holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &[code, label] : labels) {
        auto *chip = new QPushButton(label, holder);
        chip->setObjectName(QStringLiteral("maintenance-rule-filter-") + prefix + u'-' + code);
        chip->setCheckable(true);
        // The code is copied into the handler because the list of labels may be gone by then; the
        // type labels are a local of the constructor.
        connect(chip, &QPushButton::toggled, this, [this, &set, code = code](bool on) {
            // Removing first keeps a code from being listed twice.
            set.removeAll(code);
            if (on)
                set.append(code);
            refresh();
        });
        m_chips.append(chip);
        layout->addWidget(chip);
    }
    return holder;
}

// Expects the full object name, such as "maintenance-rule-filter-kind-hours", and returns null
// when no chip has it.
QPushButton *MaintenanceRuleFilterDialog::chip(const QString &key) const
{
    for (QPushButton *chip : m_chips)
        if (chip->objectName() == key)
            return chip;
    return nullptr;
}

// Sets the single scope, or removes it with nullopt. Removing also empties the search, so the
// offers start again from the unfiltered list.
void MaintenanceRuleFilterDialog::chooseScope(const std::optional<QString> &scope)
{
    m_scope = scope;
    if (!scope)
        m_search->clear();
    refresh();
}

MaintenanceRuleFilters MaintenanceRuleFilterDialog::chosen() const
{
    return {m_types, m_kinds, m_scope};
}

// Brings all controls in line with m_types, m_kinds and m_scope, which are the only source of
// truth. Any code that changes one of them has to call this afterwards.
void MaintenanceRuleFilterDialog::refresh()
{
    for (QPushButton *chip : m_chips) {
        const QString key = chip->objectName();
        // Reads the code back from the object name: splitting "maintenance-rule-filter-kind-hours"
        // at the dashes puts "hours" in section 4. Taking everything from there on keeps a code
        // that contains a dash whole, but the prefix must keep its four parts.
        const QString code = key.section(u'-', 4);
        const bool type = key.startsWith(u"maintenance-rule-filter-type-");
        // Without the blocker setChecked() would emit toggled(), whose handler edits the lists and
        // calls refresh() again from inside this loop.
        const QSignalBlocker blocker(chip);
        const bool on = (type ? m_types : m_kinds).contains(code);
        chip->setChecked(on);
        chip->setIcon(on ? maintenanceIcon(QStringLiteral("check"), maintenanceAccent(this), 16)
                         : QIcon());
    }
    // Only one scope can be set, so the search and its offers give way to the pill until it is
    // removed.
    m_search->setVisible(!m_scope);
    m_offers->setVisible(!m_scope);
    m_scopeChip->setVisible(m_scope.has_value());
    if (m_scope)
        m_scopeChipText->setText(maintenanceRuleScopeLabel(*m_scope, &m_bootstrap));
    else
        refreshOffers();
    m_reset->setEnabled(!m_types.isEmpty() || !m_kinds.isEmpty() || m_scope);
}

// Refills the list for the current search text. The options are built on first use and then kept,
// so typing only filters them.
void MaintenanceRuleFilterDialog::refreshOffers()
{
    if (m_options.isEmpty())
        m_options = maintenanceRuleScopeOptions(m_bootstrap);
    // Deletes the old items, so no item pointer may be held across this call.
    m_offers->clear();
    for (const MaintenanceRuleScopeOption &option :
         maintenanceRuleScopeMatches(m_options, m_search->text())) {
        auto *item = new QListWidgetItem(maintenanceIcon(kindIcon(option.kind), CV::ink(this), 18),
                                         option.label + u'\n' + option.kind, m_offers);
        // The id travels with the item; both the click and the Enter handler read it from this
        // role.
        item->setData(Qt::UserRole, option.id);
    }
    // Gives the Enter key an offer to take.
    if (m_offers->count() > 0)
        m_offers->setCurrentRow(0);
}

// Shows the dialog and waits for it to close. Bootstrap, filters and title are taken by value
// because a coroutine's reference parameters could dangle once it is suspended.
QCoro::Task<std::optional<MaintenanceRuleFilters>>
showMaintenanceRuleFilters(QWidget *context, MaintenanceBootstrap bootstrap,
                           MaintenanceRuleFilters filters, bool intervalTypes, QString title)
{
    auto *dialog
        = new MaintenanceRuleFilterDialog(std::move(bootstrap), filters, intervalTypes, title);
    const QVariant chosen = co_await showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-rule-filters"));
    // Nothing returned means the dialog was left without applying. That differs from an empty
    // filter set, which is what Reset followed by Apply gives, so the caller must not treat the
    // two alike.
    if (chosen.metaType() == QMetaType::fromType<MaintenanceRuleFilters>())
        co_return chosen.value<MaintenanceRuleFilters>();
    co_return std::nullopt;
}
