/*
 * Builds the three-step rule editor and runs it from opening to result. Edits go into the shared
 * MaintenanceRuleEditorState, and its changed signal leads to refresh(), which sets texts,
 * visibility and enabled flags from that state. Closing goes through requestClose(),
 * copyElsewhere() or save(); these end in finish(), and the value given there comes back to
 * showMaintenanceRuleEditor(), which turns it into a result. The closing methods are coroutines,
 * so they hold a QPointer to the editor and test it after waiting.
 */
#include "app/maintenance/rules/maintenance_rule_editor.h"

#include "app/maintenance/data/maintenance_rule_filters.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_schedule_step.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace {

// These lists, the page order in m_pages and the step numbers share one index, 0 to 2. The count
// is also written out in header(), in refresh() and in the "of 3" text, so adding a step means
// changing those places too.
const QStringList kStepLabels {QStringLiteral("Rule & assets"), QStringLiteral("Service schedule"),
                               QStringLiteral("Notifications")};
const QStringList kStepHints {QStringLiteral("Name the rule and choose the asset it looks after."),
                              QStringLiteral("Choose what triggers a service, and how often."),
                              QStringLiteral("Choose who hears about each service.")};

// Wrapping is on, so long notes and error texts grow downwards instead of asking for more width.
QLabel *coloured(const QString &text, QWidget *parent, qreal size, int weight, const QColor &colour)
{
    QLabel *label = maintenanceRuleLabel(text, parent, size, weight);
    label->setWordWrap(true);
    setMaintenanceTextColour(label, colour);
    return label;
}

// Gives the card a QVBoxLayout with the heading as its first row. Callers cast card->layout() back
// to that type to append their own rows, so the outer layout must stay a QVBoxLayout. `trailing`
// may be created without a parent; it is moved into the card here and sits at the right of the
// heading.
QFrame *panel(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent,
              QWidget *trailing = nullptr)
{
    QFrame *card = maintenanceRulePanelCard(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *badge = new QLabel(card);
    badge->setPixmap(maintenanceIcon(icon, maintenanceAccent(parent), 20).pixmap(20));
    head->addWidget(badge, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->addWidget(maintenanceRuleLabel(title, card, 15, 700));
    words->addWidget(coloured(subtitle, card, 12.5, 400, CV::muted(parent)));
    head->addLayout(words, 1);
    if (trailing) {
        trailing->setParent(card);
        head->addWidget(trailing, 0, Qt::AlignTop);
    }
    column->addLayout(head);
    return card;
}

// "Workshop lead" of "Workshop lead (lead@example.com)", and the address.
QString personName(const QString &label)
{
    // Only a final bracket that contains an "@" is cut, along with the spaces before it, so
    // "Fitter (night shift)" stays whole. The pattern is static and therefore built once, although
    // refreshRecipients() needs it for each person it lists.
    static const QRegularExpression email(QStringLiteral("\\s*\\([^()]*@[^()]*\\)$"));
    return QString(label).remove(email);
}

std::optional<QString> personEmail(const QString &label)
{
    // Captures the text inside the bracket without the brackets themselves. The character classes
    // exclude brackets, so with two of them, such as a site name followed by an address, only the
    // final one can match.
    static const QRegularExpression email(QStringLiteral("\\(([^()]*@[^()]*)\\)$"));
    const QRegularExpressionMatch match = email.match(label);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

} // namespace

// m_state is created in the initialiser list because header(), detailsStep() and the other
// builders read it. `page` tells whether the editor fills a route or is a dialog card; it decides
// the size limits here and the background in paintEvent().
MaintenanceRuleEditor::MaintenanceRuleEditor(MaintenanceRuleEditorState::Inputs inputs, bool page,
                                             QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_state(new MaintenanceRuleEditorState(std::move(inputs), this))
    , m_page(page)
{
    setObjectName(QStringLiteral("maintenance-rule-editor"));
    // Lets the editor itself hold the focus, so keyPressEvent() gets Escape even when no field is
    // active.
    setFocusPolicy(Qt::StrongFocus);
    if (!page) {
        setMinimumSize(720, 640);
        setMaximumWidth(880);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 28);
    m_banner = new QFrame(body);
    m_banner->setObjectName(QStringLiteral("maintenance-form-error"));
    QColor fill = kMaintenanceRed;
    // Both tints carry alpha. QColor::name() leaves alpha out unless HexArgb is asked for, hence
    // the format used in the style sheet below.
    fill.setAlphaF(0.10);
    QColor border = kMaintenanceRed;
    border.setAlphaF(0.25);
    // The object name in the selector limits background and border to this frame. QLabel derives
    // from QFrame, so a bare "QFrame" rule would also draw a box around the icon and the text
    // inside.
    m_banner->setStyleSheet(
        QStringLiteral(
            "QFrame#maintenance-form-error{background:%1;border:1px solid %2;border-radius:10px}")
            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 14, 14, 14);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(
        maintenanceIcon(QStringLiteral("error_outline"), kMaintenanceRed, 20).pixmap(20));
    bannerRow->addWidget(bannerIcon, 0, Qt::AlignTop);
    auto *bannerColumn = new QVBoxLayout;
    m_bannerText = coloured(QString(), m_banner, 13, 500, kMaintenanceRed);
    bannerColumn->addWidget(m_bannerText);
    m_reload = new QPushButton(QStringLiteral("Close and reload the rule"), m_banner);
    m_reload->setObjectName(QStringLiteral("maintenance-rule-reload"));
    m_reload->setFlat(true);
    // The dirty flag is cleared first so that confirmDiscard() can answer yes without asking. The
    // button closes the editor with an empty result; nothing here fetches the rule again.
    connect(m_reload, &QPushButton::clicked, this, [this] {
        m_state->clearDirty();
        requestClose();
    });
    bannerColumn->addWidget(m_reload, 0, Qt::AlignLeft);
    bannerRow->addLayout(bannerColumn, 1);
    column->addWidget(m_banner);
    // The pages go in by step number: details 0, schedule 1, notifications 2. refresh() passes the
    // step straight to setCurrentIndex(), so another order would show a page under the wrong
    // heading.
    m_pages = new QStackedWidget(body);
    m_pages->addWidget(detailsStep());
    m_schedule = new MaintenanceRuleScheduleStep(m_state, m_pages);
    m_pages->addWidget(m_schedule);
    m_pages->addWidget(notificationsStep());
    column->addWidget(m_pages);
    column->addStretch(1);
    m_scroll->setWidget(body);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(footer());
    // Connected after all pages and the footer exist, because refresh() uses widgets from each of
    // them. The direct call below then gives them their starting look.
    connect(m_state, &MaintenanceRuleEditorState::changed, this, [this] { refresh(); });
    // The three pages share one scroll area, which would otherwise keep the offset of the step
    // before.
    connect(m_state, &MaintenanceRuleEditorState::stepChanged, this,
            [this] { m_scroll->verticalScrollBar()->setValue(0); });
    refresh();
    // Meters are loaded at opening only when a record was passed in. The zero timer delays the
    // call until the event loop runs, after construction, and with m_state as its context the call
    // is dropped if the state is destroyed first.
    if (m_state->inputs().record)
        QTimer::singleShot(0, m_state, [state = m_state] { state->loadMeters(); });
}

QWidget *MaintenanceRuleEditor::header()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("maintenance-rule-header"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(20, 16, 12, 16);
    auto *row = new QHBoxLayout;
    auto *tile = new QLabel(bar);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    QColor accent = maintenanceAccent(this);
    QColor tint = accent;
    tint.setAlphaF(0.12);
    tile->setStyleSheet(
        QStringLiteral("background:%1;border-radius:11px").arg(tint.name(QColor::HexArgb)));
    // Editing wins over copying: the copy icon appears only when the state is not editing and a
    // rule to copy was given. Icon and title are chosen once, and refresh() leaves them alone.
    const QString icon = m_state->editing() ? QStringLiteral("edit")
        : m_state->inputs().copyRule        ? QStringLiteral("content_copy")
                                            : QStringLiteral("add_task");
    tile->setPixmap(maintenanceIcon(icon, accent, 21).pixmap(21));
    row->addWidget(tile);
    auto *words = new QVBoxLayout;
    QLabel *title = maintenanceRuleLabel(m_state->title(), bar, 17, 700);
    title->setObjectName(QStringLiteral("maintenance-rule-title"));
    words->addWidget(title);
    m_hint = coloured(QString(), bar, 12.5, 400, CV::muted(this));
    words->addWidget(m_hint);
    row->addLayout(words, 1);
    m_close = new QPushButton(maintenanceIcon(QStringLiteral("close"), CV::ink(this), 18),
                              QString(), bar);
    m_close->setObjectName(QStringLiteral("maintenance-rule-close"));
    m_close->setToolTip(QStringLiteral("Cancel"));
    m_close->setFlat(true);
    connect(m_close, &QPushButton::clicked, this, [this] { requestClose(); });
    row->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(row);
    auto *steps = new QWidget(bar);
    steps->setObjectName(QStringLiteral("maintenance-rule-steps"));
    auto *strip = new QHBoxLayout(steps);
    strip->setContentsMargins(16, 16, 24, 0);
    // A bar goes before each step except the first, so bar 1 lies between steps 0 and 1, and bar 2
    // between steps 1 and 2. refresh() finds the bars again by object name, while the buttons are
    // kept in m_steps by step index.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto *track = new QFrame(steps);
            track->setObjectName(QStringLiteral("maintenance-rule-step-bar-") + QString::number(i));
            track->setFixedHeight(3);
            strip->addWidget(track, 1);
        }
        auto *tab = new QPushButton(steps);
        tab->setObjectName(QStringLiteral("maintenance-rule-step-") + QString::number(i));
        tab->setFlat(true);
        connect(tab, &QPushButton::clicked, this, [this, i] {
            // The current step's button stays enabled even when canJumpTo() refuses it, so the
            // click has to ask again.
            if (m_state->canJumpTo(i))
                m_state->goTo(i);
        });
        m_steps.append(tab);
        strip->addWidget(tab);
    }
    column->addWidget(steps);
    m_compactStep = maintenanceRuleLabel(QString(), bar, 13, 600);
    m_compactStep->setAlignment(Qt::AlignCenter);
    column->addWidget(m_compactStep);
    return bar;
}

QWidget *MaintenanceRuleEditor::detailsStep()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Makes a hidden label and lists it in m_errors. The `field` property holds the key that
    // refreshErrors() looks up: for "maintenance-rule-name" the label is named
    // "maintenance-rule-name-error" and shows the problem filed under "maintenance-rule-name".
    const auto errorFor = [this](const QString &key, QWidget *parent) {
        QLabel *label = coloured(QString(), parent, 11.5, 400, kMaintenanceRed);
        label->setObjectName(key + QStringLiteral("-error"));
        label->setProperty("field", key);
        label->hide();
        m_errors.append(label);
        return label;
    };
    // Created without a parent because its card does not exist yet; panel() takes it over as the
    // trailing widget.
    m_active = new QCheckBox;
    m_active->setObjectName(QStringLiteral("maintenance-rule-active"));
    // Set before the signal is connected, so opening the editor does not mark the rule as changed.
    m_active->setChecked(m_state->active);
    const auto describe = [this](bool on) {
        m_active->setText(on ? QStringLiteral("Active") : QStringLiteral("Inactive"));
        m_active->setToolTip(
            on ? QStringLiteral("Raises service notifications when each service is due.")
               : QStringLiteral("Keeps its settings but raises no service notifications."));
    };
    describe(m_state->active);
    connect(m_active, &QCheckBox::toggled, this, [this, describe](bool on) {
        m_state->active = on;
        m_state->markChanged();
        describe(on);
    });
    QFrame *details
        = panel(QStringLiteral("label"), QStringLiteral("Rule details"),
                QStringLiteral("A clear name helps people recognise the rule."), page, m_active);
    auto *form = static_cast<QVBoxLayout *>(details->layout());
    form->addWidget(maintenanceRuleLabel(QStringLiteral("Rule name"), details, 12.5, 600));
    m_name = new QLineEdit(m_state->name, details);
    m_name->setObjectName(QStringLiteral("maintenance-rule-name"));
    m_name->setPlaceholderText(QStringLiteral("e.g. 500 hour engine service"));
    // textEdited fires for typing but not for setText(). Data runs one way here, from field to
    // state: refresh() does not write the name, the description or the Active box back, so a
    // change made directly in the state would not appear in them.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->name = text;
        m_state->markChanged();
    });
    form->addWidget(m_name);
    form->addWidget(errorFor(QStringLiteral("maintenance-rule-name"), details));
    form->addSpacing(6);
    form->addWidget(maintenanceRuleLabel(QStringLiteral("Description"), details, 12.5, 600));
    m_description = new QPlainTextEdit(m_state->description, details);
    m_description->setObjectName(QStringLiteral("maintenance-rule-description"));
    m_description->setPlaceholderText(
        QStringLiteral("e.g. Engine oil, filters and a full inspection"));
    m_description->setFixedHeight(72);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // QPlainTextEdit has no signal for user edits alone, and textChanged also fires when
        // formatting is applied. Equal text is therefore ignored and does not mark the rule as
        // changed.
        if (m_description->toPlainText() == m_state->description)
            return;
        m_state->description = m_description->toPlainText();
        m_state->markChanged();
    });
    form->addWidget(m_description);
    form->addWidget(coloured(QStringLiteral("Optional. What the service involves."), details, 11.5,
                             400, CV::muted(this)));
    form->addWidget(errorFor(QStringLiteral("maintenance-rule-description"), details));
    column->addWidget(details);

    QFrame *asset = panel(QStringLiteral("local_shipping"), QStringLiteral("Asset"),
                          QStringLiteral("The one asset this rule looks after."), page);
    auto *assetColumn = static_cast<QVBoxLayout *>(asset->layout());
    m_assetSearch = new QLineEdit(asset);
    m_assetSearch->setObjectName(QStringLiteral("maintenance-rule-asset"));
    m_assetSearch->setPlaceholderText(QStringLiteral("Search assets\u2026"));
    assetColumn->addWidget(m_assetSearch);
    m_assetOptions = new QListWidget(asset);
    m_assetOptions->setObjectName(QStringLiteral("maintenance-rule-asset-options"));
    m_assetOptions->setMaximumHeight(280);
    assetColumn->addWidget(m_assetOptions);
    // Typing here only filters the list. The state is not touched, so the list is refreshed
    // directly and the rule is not marked as changed.
    connect(m_assetSearch, &QLineEdit::textChanged, this, [this] { refreshDetails(); });
    connect(m_assetOptions, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        // The "No matching assets." row carries no id, so a click on it does nothing.
        if (!id.isEmpty())
            m_state->chooseAsset(id);
    });
    m_assetCard = new QFrame(asset);
    m_assetCard->setObjectName(QStringLiteral("maintenance-rule-asset-selected"));
    auto *cardRow = new QHBoxLayout(m_assetCard);
    cardRow->setContentsMargins(14, 8, 8, 8);
    auto *truck = new QLabel(m_assetCard);
    truck->setPixmap(
        maintenanceIcon(QStringLiteral("local_shipping"), maintenanceAccent(this), 20).pixmap(20));
    cardRow->addWidget(truck);
    m_assetLabel = maintenanceRuleLabel(QString(), m_assetCard, 13.5, 600);
    cardRow->addWidget(m_assetLabel, 1);
    // A locked asset gets a padlock in place of the Change button. This is decided while building,
    // so it would not follow a later change of assetLocked().
    if (m_state->assetLocked()) {
        auto *lock = new QLabel(m_assetCard);
        lock->setPixmap(maintenanceIcon(QStringLiteral("lock"), CV::muted(this), 18).pixmap(18));
        cardRow->addWidget(lock);
    } else {
        m_assetChange = new QPushButton(QStringLiteral("Change"), m_assetCard);
        m_assetChange->setObjectName(QStringLiteral("maintenance-rule-asset-change"));
        m_assetChange->setFlat(true);
        // With no asset set, refreshDetails() shows the search field and list again, with the
        // earlier search text still in place.
        connect(m_assetChange, &QPushButton::clicked, this,
                [this] { m_state->chooseAsset(std::nullopt); });
        cardRow->addWidget(m_assetChange);
    }
    assetColumn->addWidget(m_assetCard);
    assetColumn->addWidget(errorFor(QStringLiteral("maintenance-rule-asset"), asset));
    // A locked rule that is being edited would also pass the second test, so the locked case has
    // to come first.
    m_assetNote = coloured(
        m_state->assetLocked()
            ? QStringLiteral("This rule has service history, so it stays on its asset.")
            : m_state->editing()
            ? QStringLiteral("You can move this rule to another asset until it raises its first "
                             "service notification. Starting values reset for the new asset.")
            : QStringLiteral("A rule applies to one asset. Use Copy to several assets from the "
                             "rule menu to reuse it on others."),
        asset, 12, 400, CV::muted(this));
    assetColumn->addWidget(m_assetNote);
    // The button exists only for a locked asset, which is why refreshDetails() tests
    // m_copyElsewhere before using it.
    if (m_state->assetLocked()) {
        m_copyElsewhere = new QPushButton(
            maintenanceIcon(QStringLiteral("content_copy"), maintenanceAccent(this), 16),
            QStringLiteral("Copy to another asset"), asset);
        m_copyElsewhere->setObjectName(QStringLiteral("maintenance-rule-copy-elsewhere"));
        m_copyElsewhere->setFlat(true);
        connect(m_copyElsewhere, &QPushButton::clicked, this, [this] { copyElsewhere(); });
        assetColumn->addWidget(m_copyElsewhere, 0, Qt::AlignLeft);
    }
    column->addWidget(asset);

    if (m_state->offersTypes()) {
        QFrame *types = panel(QStringLiteral("category"), QStringLiteral("Maintenance type"),
                              QStringLiteral("Used to group and filter rules."), page);
        auto *holder = new QWidget(types);
        auto *wrap = new CVWrapLayout(8, 8, holder);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const QString &code : maintenanceTypeCodes()) {
            // A new type code needs a label as well, because the result of maintenanceTypeLabel()
            // is dereferenced directly.
            auto *chip = new QPushButton(*maintenanceTypeLabel(code), holder);
            chip->setObjectName(QStringLiteral("maintenance-rule-type-") + code);
            chip->setCheckable(true);
            // A checkable button flips itself on each click, so clicking the selected chip
            // unchecks it. The type is stored again regardless, and refreshDetails() sets the
            // chips from the state, which keeps the chosen one checked.
            connect(chip, &QPushButton::clicked, this, [this, code] {
                m_state->type = code;
                m_state->markChanged();
            });
            m_types.append(chip);
            wrap->addWidget(chip);
        }
        static_cast<QVBoxLayout *>(types->layout())->addWidget(holder);
        column->addWidget(types);
    }
    column->addStretch(1);
    return page;
}

// The cards and the option list are left empty here. refreshRecipients() fills both, and a person
// moves from one to the other when chosen or removed.
QWidget *MaintenanceRuleEditor::notificationsStep()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QFrame *recipients
        = panel(QStringLiteral("group"), QStringLiteral("Recipients"),
                QStringLiteral("Who is emailed when this rule raises a service."), page);
    recipients->setAccessibleName(QStringLiteral("maintenance-rule-recipients"));
    auto *inner = static_cast<QVBoxLayout *>(recipients->layout());
    m_recipientCount = maintenanceRuleLabel(QString(), recipients, 12, 600);
    inner->addWidget(m_recipientCount);
    m_recipientCards = new QWidget(recipients);
    auto *wrap = new CVWrapLayout(8, 8, m_recipientCards);
    wrap->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_recipientCards);
    m_hiddenNote = coloured(QStringLiteral("Unavailable users stay on the rule while they still "
                                           "have access. You can change only people you can see."),
                            recipients, 12, 400, CV::muted(this));
    m_hiddenNote->setObjectName(QStringLiteral("maintenance-rule-recipients-hidden"));
    inner->addWidget(m_hiddenNote);
    m_recipientSearch = new QLineEdit(recipients);
    m_recipientSearch->setObjectName(QStringLiteral("maintenance-rule-recipient-search"));
    m_recipientSearch->setPlaceholderText(QStringLiteral("Search people by name or email\u2026"));
    inner->addWidget(m_recipientSearch);
    m_recipientOptions = new QListWidget(recipients);
    m_recipientOptions->setMaximumHeight(280);
    inner->addWidget(m_recipientOptions);
    // Follows the same naming and `field` property as the labels from errorFor(), which is local
    // to detailsStep(), so refreshErrors() can treat them alike.
    QLabel *error = coloured(QString(), recipients, 11.5, 400, kMaintenanceRed);
    error->setObjectName(QStringLiteral("maintenance-rule-recipients-error"));
    error->setProperty("field", QStringLiteral("maintenance-rule-recipients"));
    error->hide();
    m_errors.append(error);
    inner->addWidget(error);
    inner->addWidget(
        coloured(QStringLiteral("At least one recipient is required. You can choose several."),
                 recipients, 12, 400, CV::muted(this)));
    connect(m_recipientSearch, &QLineEdit::textChanged, this, [this] { refreshRecipients(); });
    connect(m_recipientOptions, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Copied out before the list changes: clearing the search text runs refreshRecipients(),
        // which empties the list and deletes `item`. The "No matching people." row has no id and
        // stops at the test below.
        const QString id = item->data(Qt::UserRole).toString();
        if (id.isEmpty())
            return;
        // The list offers only people who are not chosen yet, which keeps an id from being added
        // twice here.
        m_state->recipients.append(id);
        m_recipientSearch->clear();
        m_state->markChanged();
    });
    column->addWidget(recipients);
    QLabel *info = coloured(
        QStringLiteral("Notifications are sent at the warning tolerance set in Service schedule, "
                       "before each interval is due. A work order is created at the same time "
                       "with that interval's guides. Drafts never send notifications."),
        page, 13, 400, CV::ink(this));
    info->setObjectName(QStringLiteral("maintenance-rule-notify-info"));
    info->setMargin(14);
    QColor tint = maintenanceAccent(this);
    tint.setAlphaF(0.08);
    info->setStyleSheet(
        QStringLiteral("background:%1;border-radius:10px").arg(tint.name(QColor::HexArgb)));
    column->addWidget(info);
    column->addStretch(1);
    return page;
}

QWidget *MaintenanceRuleEditor::footer()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("maintenance-rule-footer"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 14);
    m_unsaved = maintenanceRuleLabel(QStringLiteral("\u25cf Unsaved changes"), bar, 12);
    m_unsaved->setObjectName(QStringLiteral("maintenance-rule-unsaved"));
    row->addWidget(m_unsaved);
    row->addStretch(1);
    const auto button = [&](const QString &label, const QString &key) {
        auto *made = new QPushButton(label, bar);
        made->setObjectName(key);
        row->addWidget(made);
        return made;
    };
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("maintenance-rule-cancel"));
    // The returned task is not awaited. QCoro starts a coroutine as soon as it is called, so the
    // work runs on by itself and ends in finish(); the save buttons below rely on this too.
    connect(m_cancel, &QPushButton::clicked, this, [this] { requestClose(); });
    m_back = button(QStringLiteral("Back"), QStringLiteral("maintenance-rule-back"));
    m_back->setIcon(maintenanceIcon(QStringLiteral("arrow_back"), CV::ink(this), 18));
    // refresh() hides Back on step 0, so this does not ask for a step below 0.
    connect(m_back, &QPushButton::clicked, this, [this] { m_state->goTo(m_state->step() - 1); });
    m_draft
        = button(QStringLiteral("Save as draft"), QStringLiteral("maintenance-rule-save-draft"));
    connect(m_draft, &QPushButton::clicked, this, [this] { save(true); });
    m_next = button(QStringLiteral("Next"), QStringLiteral("maintenance-rule-next"));
    // Swaps the icon and the text, so the arrow stands after the word.
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_next->setIcon(maintenanceIcon(QStringLiteral("arrow_forward"), CV::ink(this), 18));
    connect(m_next, &QPushButton::clicked, this, [this] { m_state->next(); });
    m_saveButton = button(QStringLiteral("Save"), QStringLiteral("maintenance-rule-save"));
    m_saveButton->setIcon(maintenanceIcon(QStringLiteral("check"), CV::ink(this), 18));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(false); });
    return bar;
}

// Runs on each state change and on each resize, so it must be cheap to repeat. It must only read
// the state: a change made from here would emit the signal that calls it again.
void MaintenanceRuleEditor::refresh()
{
    const int step = m_state->step();
    const bool saving = m_state->saving();
    m_hint->setText(kStepHints.at(step));
    // The limit grows with the font: at a layout scale of 1 the header turns compact below 560, at
    // a scale of 1.5 below 840. Compact buttons show just the tick or the number, and the "Step 2
    // of 3" line names the step instead.
    const bool compact = width() < 560 * CV::layoutScale(font());
    for (int i = 0; i < m_steps.size(); ++i) {
        QPushButton *tab = m_steps.at(i);
        const bool done = i < step;
        const bool current = i == step;
        const QString mark = done ? QStringLiteral("\u2713") : QString::number(i + 1);
        QString label = kStepLabels.at(i);
        // "Rule & assets" contains an ampersand, which a button would read as a shortcut mark, so
        // the label goes through CV::literalLabel(). The tooltip has no shortcuts and takes the
        // plain text.
        tab->setText(compact ? mark : mark + QStringLiteral("  ") + CV::literalLabel(label));
        QFont font = tab->font();
        font.setBold(current);
        tab->setFont(font);
        tab->setEnabled(m_state->canJumpTo(i) || current);
        tab->setToolTip(current ? QStringLiteral("You are here")
                            : m_state->canJumpTo(i)
                            ? QStringLiteral("Go to ") + kStepLabels.at(i)
                            : QStringLiteral("Complete the earlier steps first"));
    }
    // Bar i leads to step i and is coloured once that step is reached. On step 1, bar 1 has the
    // accent colour and bar 2 still has the border colour.
    for (int i = 1; i < 3; ++i)
        if (auto *track = findChild<QFrame *>(QStringLiteral("maintenance-rule-step-bar-")
                                              + QString::number(i)))
            track->setStyleSheet(
                QStringLiteral("background:%1;border-radius:1px")
                    .arg(step >= i ? maintenanceAccent(this).name() : CV::border(this).name()));
    m_compactStep->setVisible(compact);
    m_compactStep->setText(QStringLiteral("Step ") + QString::number(step + 1)
                           + QStringLiteral(" of 3 \u00b7 ") + kStepLabels.at(step));
    m_close->setEnabled(!saving);
    m_banner->setVisible(m_state->error().has_value());
    m_bannerText->setText(m_state->error().value_or(QString()));
    m_reload->setVisible(m_state->offerReload());
    m_pages->setCurrentIndex(step);
    // Input is locked during a save so that the fields cannot alter the state under it. The
    // schedule step is one of these pages and is covered as well.
    m_pages->setEnabled(!saving);
    m_unsaved->setVisible(m_state->dirty() && width() >= 640);
    m_cancel->setEnabled(!saving);
    m_back->setVisible(step > 0);
    m_back->setEnabled(!saving);
    m_draft->setEnabled(!saving);
    // Both save buttons are disabled during a save, but only the one that matches savingDraft()
    // changes its text.
    m_draft->setText(saving && m_state->savingDraft() ? QStringLiteral("Saving\u2026")
                                                      : QStringLiteral("Save as draft"));
    m_next->setVisible(step < 2);
    m_next->setEnabled(!saving);
    // A rule being edited can be saved from any step, so Next and Save stand side by side on steps
    // 0 and 1. A new rule gets Save only on step 2, where Next is hidden.
    const bool showSave = m_state->editing() || step == 2;
    m_saveButton->setVisible(showSave);
    m_saveButton->setEnabled(!saving);
    m_saveButton->setText(saving && !m_state->savingDraft() ? QStringLiteral("Saving\u2026")
                                                            : QStringLiteral("Save"));
    refreshDetails();
    refreshRecipients();
    refreshErrors();
    m_schedule->refresh();
}

// Shows either the search list or the card of the chosen asset, never both. The search field calls
// this directly, so it must also work when the state has not changed.
void MaintenanceRuleEditor::refreshDetails()
{
    const MaintenanceBootstrap &bootstrap = m_state->inputs().bootstrap;
    const std::optional<QString> &asset = m_state->assetId;
    m_assetSearch->setVisible(!asset);
    m_assetOptions->setVisible(!asset);
    m_assetCard->setVisible(asset.has_value());
    if (asset) {
        m_assetLabel->setText(maintenanceChoiceLabel(MaintenanceValue(*asset), bootstrap.assets,
                                                     QStringLiteral("Asset ") + *asset));
    } else {
        const QString query = m_assetSearch->text().trimmed().toLower();
        m_assetOptions->clear();
        for (const MaintenanceChoice &choice : bootstrap.assets) {
            // The limit counts rows that matched, not choices looked at. With 40 matches the first
            // 25 are listed, and a longer search text is needed to reach the rest. An empty query
            // matches everything.
            if (m_assetOptions->count() == 25)
                break;
            if (!query.isEmpty() && !choice.label.toLower().contains(query))
                continue;
            auto *item = new QListWidgetItem(
                maintenanceIcon(QStringLiteral("local_shipping"), CV::ink(this), 18), choice.label,
                m_assetOptions);
            item->setData(Qt::UserRole, choice.id);
        }
        // An item built with the list as its parent is inserted into the list and owned by it, so
        // the pointer need not be kept.
        if (m_assetOptions->count() == 0)
            new QListWidgetItem(QStringLiteral("No matching assets."), m_assetOptions);
    }
    if (m_copyElsewhere)
        m_copyElsewhere->setEnabled(!m_state->saving());
    // A chip's name ends in its type code: for a type "abc" the chip "maintenance-rule-type-abc"
    // is checked. Including the hyphen keeps a code such as "xabc" from matching too. setChecked()
    // does not emit clicked, so the handler that stores the type does not run.
    for (QPushButton *chip : m_types)
        chip->setChecked(chip->objectName().endsWith(u'-' + m_state->type));
}

void MaintenanceRuleEditor::refreshRecipients()
{
    const QList<MaintenanceChoice> &choices = m_state->recipientChoices();
    const QStringList &chosen = m_state->recipients;
    const qsizetype count = chosen.size();
    m_recipientCount->setVisible(count > 0);
    m_recipientCount->setText(count == 1
                                  ? QStringLiteral("1 person notified")
                                  : QString::number(count) + QStringLiteral(" people notified"));
    // The cards are rebuilt only when the chosen ids differ from those last drawn. Typing in the
    // search field also comes through here, and then the cards stay as they are. Comparing the
    // whole lists notices one person swapped for another, where the count would be the same.
    if (m_shownRecipients != chosen || m_recipientCards->layout()->count() != count) {
        // This has to be a copy: `chosen` refers to the live list in the state and would always
        // equal itself.
        m_shownRecipients = chosen;
        // Deleting a layout item does not delete the widget it holds, so both are deleted. Taking
        // index 0 until nothing is returned empties the layout whatever its size.
        while (QLayoutItem *item = m_recipientCards->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        bool hidden = false;
        for (const QString &id : chosen) {
            const QString label = maintenanceChoiceLabel(MaintenanceValue(id), choices,
                                                         QStringLiteral("Unavailable user"));
            // A recipient who is not among the choices still gets a card, but no remove button, so
            // that id cannot be taken off here. With ids 7 and 9 chosen and only 7 among the
            // choices, the card for 9 is fixed. Its right margin is wider because no button fills
            // that side.
            const bool known
                = std::any_of(choices.begin(), choices.end(),
                              [&](const MaintenanceChoice &choice) { return choice.id == id; });
            hidden = hidden || !known;
            auto *card = new QFrame(m_recipientCards);
            card->setObjectName(QStringLiteral("maintenance-rule-recipient-") + id);
            card->setMinimumWidth(220);
            card->setMaximumWidth(320);
            card->setStyleSheet(
                QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:12px}")
                    .arg(card->objectName(), CV::cardColour(this).name(), CV::border(this).name()));
            auto *row = new QHBoxLayout(card);
            row->setContentsMargins(10, 6, known ? 4 : 12, 6);
            auto *words = new QVBoxLayout;
            words->addWidget(maintenanceRuleLabel(personName(label), card, 13.5, 600));
            if (const std::optional<QString> email = personEmail(label))
                words->addWidget(coloured(*email, card, 12, 400, CV::muted(this)));
            row->addLayout(words, 1);
            if (known) {
                auto *remove = new QToolButton(card);
                remove->setObjectName(QStringLiteral("maintenance-rule-recipient-remove-") + id);
                remove->setAutoRaise(true);
                remove->setIcon(maintenanceIcon(QStringLiteral("close"), CV::muted(this), 16));
                remove->setToolTip(QStringLiteral("Remove ") + personName(label));
                // The id is captured by value because the loop variable refers into `recipients`,
                // the very list this handler shortens.
                connect(remove, &QToolButton::clicked, this, [this, id] {
                    m_state->recipients.removeAll(id);
                    m_state->markChanged();
                });
                row->addWidget(remove);
            }
            m_recipientCards->layout()->addWidget(card);
        }
        m_hiddenNote->setVisible(hidden);
    }
    const QString query = m_recipientSearch->text().trimmed().toLower();
    m_recipientOptions->clear();
    for (const MaintenanceChoice &choice : choices) {
        if (m_recipientOptions->count() == 25)
            break;
        // The query is compared with the full label, so a search finds the address as well as the
        // name. Chosen people are skipped before they are counted, so they do not use up any of
        // the 25 rows.
        if (chosen.contains(choice.id)
            || (!query.isEmpty() && !choice.label.toLower().contains(query)))
            continue;
        const std::optional<QString> email = personEmail(choice.label);
        auto *item = new QListWidgetItem(
            personName(choice.label) + (email ? u'\n' + *email : QString()), m_recipientOptions);
        item->setData(Qt::UserRole, choice.id);
    }
    if (m_recipientOptions->count() == 0)
        new QListWidgetItem(QStringLiteral("No matching people."), m_recipientOptions);
}

void MaintenanceRuleEditor::refreshErrors()
{
    const QHash<QString, QString> &problems = m_state->shownProblems();
    for (QLabel *label : m_errors) {
        // A key without a problem yields an empty string, which hides the label again once its
        // problem has left shownProblems().
        const QString message = problems.value(label->property("field").toString());
        label->setText(message);
        label->setVisible(!message.isEmpty());
    }
}

// Answers whether the editor may close: no while a save is running, yes without a question when
// nothing is unsaved, otherwise what the user picks. The tab's close guard asks it too, so it only
// answers and leaves the closing to its caller.
QCoro::Task<bool> MaintenanceRuleEditor::confirmDiscard()
{
    if (m_state->saving())
        co_return false;
    if (!m_state->dirty())
        co_return true;
    // The editor can be destroyed while the question is open. No member may be used after the
    // wait, and an editor that has gone counts as a no.
    QPointer<MaintenanceRuleEditor> self(this);
    const bool editing = m_state->editing();
    const bool yes = co_await showCVConfirmDialog(
        this,
        {editing ? QStringLiteral("Discard your changes?") : QStringLiteral("Discard this rule?"),
         editing ? QStringLiteral("Your changes have not been saved.")
                 : QStringLiteral("The rule has not been saved."),
         QStringLiteral("Discard"), QStringLiteral("maintenance-rule-discard")});
    co_return self &&yes;
}

// The shared way out for the close button, Cancel, Escape, the reload button and the tab's back
// step. The buttons are disabled during a save, but Escape and the back step are not, so saving()
// is tested here as well.
QCoro::Task<void> MaintenanceRuleEditor::requestClose()
{
    if (m_state->saving() || m_closing)
        co_return;
    QPointer<MaintenanceRuleEditor> self(this);
    const bool yes = co_await confirmDiscard();
    if (!self || !yes)
        co_return;
    finish({});
}

// Closing drops unsaved edits, so this asks the same question as Cancel. The copy itself is not
// made here: the string "copy" is the signal that showMaintenanceRuleEditor() compares with, and
// the two must stay equal.
QCoro::Task<void> MaintenanceRuleEditor::copyElsewhere()
{
    if (m_state->saving())
        co_return;
    QPointer<MaintenanceRuleEditor> self(this);
    const bool yes = co_await confirmDiscard();
    if (!self || !yes)
        co_return;
    m_copyRequested = true;
    finish(QStringLiteral("copy"));
}

QCoro::Task<void> MaintenanceRuleEditor::save(bool draft)
{
    QPointer<MaintenanceRuleEditor> self(this);
    const std::optional<MaintenanceMutationResult> saved = co_await m_state->save(draft);
    // m_state is a child of the editor and goes with it, so this test must come before any further
    // use of either.
    if (!self)
        co_return;
    if (saved) {
        finish(QVariant::fromValue(*saved));
        co_return;
    }
    // An empty result keeps the editor open. The error banner sits above the pages and may be
    // scrolled out of view, so the top is shown. Without a general error the scroll position is
    // left alone.
    if (m_state->error())
        m_scroll->verticalScrollBar()->setValue(0);
}

void MaintenanceRuleEditor::finish(const QVariant &result)
{
    // Only the first call closes. close() pops the navigator each time, so a second call could
    // take away the route underneath.
    if (m_closing)
        return;
    m_closing = true;
    close(result);
}

void MaintenanceRuleEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted so that it travels no further up, and it takes the same path as Cancel,
    // with the question about unsaved changes. The dialog is opened as not dismissible, which
    // leaves Escape to this method.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        requestClose();
        return;
    }
    MaintenanceRuleDialogCard::keyPressEvent(event);
}

void MaintenanceRuleEditor::resizeEvent(QResizeEvent *event)
{
    MaintenanceRuleDialogCard::resizeEvent(event);
    // The compact header and the unsaved mark depend on the width, and a resize brings no signal
    // from the state.
    refresh();
}

void MaintenanceRuleEditor::paintEvent(QPaintEvent *event)
{
    // A dialog gets the rounded card from the base class. A page fills its whole rectangle with
    // the surface colour, as there is nothing to round off against.
    if (!m_page) {
        MaintenanceRuleDialogCard::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}

namespace {

// The tab's back step while the editor is open: an open question above it
// goes first (as "keep editing"), else the editor closes as Cancel does.
QCoro::Task<bool> ruleEditorBackStep(QPointer<MaintenanceRuleEditor> editor)
{
    // Climbs from the editor to the route that holds it. If the editor is gone the loop does not
    // run, `route` stays null and the answer is false.
    Route *route = nullptr;
    for (QWidget *at = editor; at && !route; at = at->parentWidget())
        route = qobject_cast<Route *>(at);
    if (!editor || !route || !route->navigator())
        co_return false;
    if (!route->isCurrent()) {
        route->navigator()->requestPop();
        co_return true;
    }
    // The answer is true whether or not the editor closes, since the back step has been used up by
    // the question either way.
    co_await editor->requestClose();
    co_return true;
}

} // namespace

// Opens the editor, waits until it closes and turns the popped value into a result. `screen` is
// taken by value because the coroutine uses it again after the wait, when the caller's own copy
// may be gone. Without a context or a navigator the result comes back with its defaults.
QCoro::Task<MaintenanceRuleEditorResult>
showMaintenanceRuleEditor(QWidget *context, MaintenanceScreenContext screen,
                          MaintenanceRuleEditorRequest request)
{
    MaintenanceRuleEditorResult result;
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return result;
    // A navigator 699 wide gives a full page, one 700 wide a dialog. The choice is made once, at
    // opening, and resizing later does not switch it.
    const bool page = navigator->width() < 700;
    MaintenanceRuleEditorState::Inputs inputs {screen.repository, screen.bootstrap,
                                               request.record,    request.copyRule,
                                               request.pickAsset, screen.onSessionExpired};
    auto *editor = new MaintenanceRuleEditor(std::move(inputs), page);
    QPointer<MaintenanceRuleEditor> watched(editor);
    // The tab asks before closing over unsaved work.
    if (screen.registerCloseGuard)
        screen.registerCloseGuard([watched]() -> QCoro::Task<bool> {
            // The inner lambda captures nothing and receives the pointer as a parameter, which the
            // coroutine copies into its own frame. Captures would live in the lambda object
            // instead, and that may be gone by the time the coroutine resumes. A closed editor has
            // nothing left to lose, so the answer is then yes.
            return [](QPointer<MaintenanceRuleEditor> editor) -> QCoro::Task<bool> {
                if (!editor)
                    co_return true;
                const bool yes = co_await editor->confirmDiscard();
                co_return yes;
            }(watched);
        });
    if (screen.registerBackStep)
        screen.registerBackStep([watched] { return ruleEditorBackStep(watched); });
    QVariant closed;
    if (page) {
        auto *route = new Route(QStringLiteral("maintenance-rule-editor"), editor);
        closed = co_await navigator->push(route);
    } else {
        // The task is stored first and awaited later. It starts at once and runs to its first
        // suspension, so the editor can take the focus while the dialog is up. Awaiting it right
        // here would delay setFocus() until after closing.
        QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
            context, editor, QStringLiteral("maintenance-rule-editor"), false);
        editor->setFocus();
        closed = co_await shown;
    }
    // Both callbacks refer to this one editor, so they are cleared as soon as it has closed. A
    // screen may leave either of them unset, hence the tests.
    if (screen.registerBackStep)
        screen.registerBackStep({});
    if (screen.registerCloseGuard)
        screen.registerCloseGuard({});
    // The type of the value tells the endings apart: save() sends a mutation result,
    // copyElsewhere() the string "copy", and a cancel an empty variant, which leaves nothing saved
    // and no copy requested.
    if (closed.metaType() == QMetaType::fromType<MaintenanceMutationResult>())
        result.saved = closed.value<MaintenanceMutationResult>();
    result.copyRequested = closed.typeId() == QMetaType::QString && closed.toString() == u"copy";
    co_return result;
}
