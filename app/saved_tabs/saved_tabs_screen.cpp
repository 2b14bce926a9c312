#include "app/saved_tabs/saved_tabs_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/map_preferences/native_preferences_sync_toolbar_slot.h"
#include "app/saved_tabs/saved_tabs_dialogs.h"
#include "app/saved_tabs/saved_tabs_edits.h"
#include "app/saved_tabs/saved_tabs_icon.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Starts a dialog-driven edit; the screen guards itself inside.
void start(QCoro::Task<void> task)
{
    [[maybe_unused]] QCoro::Task<void> running = std::move(task);
}

QString countText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" tab") : QStringLiteral(" tabs"));
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, CV::border(parent));
    line->setPalette(palette);
    return line;
}

// The 4 by 48 stripe in the colour of a tab's session.
class ColourStripe : public QWidget
{
public:
    ColourStripe(QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    {
        setFixedSize(4, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(rect(), 2, 2);
    }

private:
    QColor m_colour;
};

// A label that cuts its one line with an ellipsis.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(QString text, QWidget *parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        setMinimumWidth(1);
        setToolTip(m_full);
        setText(m_full);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

CVButton *smallButton(const QString &label, const QString &icon, QWidget *parent)
{
    auto *button = new CVButton(label, {}, parent);
    button->setIconName(icon);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

} // namespace

SavedTabsScreen::SavedTabsScreen(SavedTabsScreenInputs inputs,
                                 NativePreferencesSyncIndicator::AccountSync *sync, QWidget *parent)
    : QWidget(parent)
    , m_controller(new SavedTabsScreenController(std::move(inputs), this))
    , m_sync(sync)
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new MacosAppBar(QStringLiteral("Saved tabs"), this);
    m_appBar->setBackgroundColour(CV::headerColour(this));
    m_appBar->setForegroundColour(QColor(Qt::white));
    layout->addWidget(m_appBar);
    rebuildActions();

    m_stack = new QStackedLayout;
    m_spinner = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addWidget(new CVProgressIndicator(32, 3, CV::accent(this), m_spinner), 0,
                             Qt::AlignCenter);
    m_stack->addWidget(m_spinner);
    m_errorView = new QWidget(this);
    m_stack->addWidget(m_errorView);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_scroll);
    layout->addLayout(m_stack, 1);

    connect(m_controller, &SavedTabsScreenController::changed, this, &SavedTabsScreen::rebuild);
    connect(m_controller, &SavedTabsScreenController::message, this, &SavedTabsScreen::showMessage);
    // The screen is a tab of its own: it makes way for what it opened, once
    // the opening has unwound.
    connect(m_controller, &SavedTabsScreenController::opened, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (const NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(this))
                scope->closeTab();
        });
    });
    start(m_controller->load());
}

void SavedTabsScreen::rebuildActions()
{
    QList<QWidget *> actions;
    // The slot, not a lone indicator: this screen is built before the
    // workspace places it under a header that may show the indicator.
    if (m_sync) {
        const SavedTabsAccount &account = m_controller->inputs().account;
        actions.append(new NativePreferencesSyncToolbarSlot(
            m_sync, account.email.value_or(account.name), QColor(Qt::white)));
    }
    auto *refresh = new CVIconButton(QStringLiteral("refresh"),
                                     QStringLiteral("Refresh saved tabs"), QSize(36, 36), 20);
    refresh->setObjectName(QStringLiteral("saved-tabs-refresh"));
    refresh->setColour(QColor(Qt::white));
    connect(refresh, &QAbstractButton::clicked, this, [this] { start(m_controller->load()); });
    actions.append(refresh);
    auto *newSet
        = smallButton(QStringLiteral("New tab set"), QStringLiteral("create_new_folder"), nullptr);
    newSet->setObjectName(QStringLiteral("saved-tabs-new-set"));
    newSet->setOnPressed([this] { start(this->newSet()); });
    actions.append(newSet);
    m_refresh = refresh;
    m_newSet = newSet;
    m_appBar->setActions(actions);
}

void SavedTabsScreen::rebuild()
{
    const SavedTabsScreenController &state = *m_controller;
    m_refresh->setEnabled(!state.loading() && !state.busy());
    m_newSet->setEnabled(!state.loading() && !state.busy() && !state.error());
    if (state.loading()) {
        m_stack->setCurrentWidget(m_spinner);
        return;
    }
    if (state.error()) {
        // Later: the button that asked for this may be among them.
        for (QWidget *child : m_errorView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->deleteLater();
        delete m_errorView->layout();
        auto *layout = new QVBoxLayout(m_errorView);
        layout->addStretch(1);
        QLabel *text = CV::body(this).label(*state.error(), m_errorView);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        auto *retry = smallButton(QStringLiteral("Retry"), QStringLiteral("refresh"), m_errorView);
        retry->setObjectName(QStringLiteral("saved-tabs-retry"));
        retry->setOnPressed([this] { start(m_controller->load()); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        m_stack->setCurrentWidget(m_errorView);
        return;
    }
    const int position = m_scroll->verticalScrollBar()->value();
    // Later: the control that changed the document may be inside the old view.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(documentView());
    m_scroll->verticalScrollBar()->setValue(position);
    m_stack->setCurrentWidget(m_scroll);
}

QWidget *SavedTabsScreen::documentView()
{
    const SavedTabsScreenController &state = *m_controller;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("saved-tabs-list"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);
    if (state.busy()) {
        auto *progress = new QProgressBar(view);
        progress->setRange(0, 0);
        progress->setFixedHeight(3);
        progress->setTextVisible(false);
        layout->addWidget(progress);
    }
    layout->addWidget(
        CV::small(this).label(QStringLiteral("Saved for ") + state.inputs().account.name, view));
    if (state.document().sets.isEmpty())
        layout->addWidget(emptyCard(view));
    for (qsizetype i = 0; i < state.document().sets.size(); ++i)
        layout->addWidget(setCard(state.document().sets[i], int(i), view));
    layout->addStretch(1);
    return view;
}

QWidget *SavedTabsScreen::emptyCard(QWidget *parent)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(new SavedTabsIcon(QStringLiteral("bookmarks"), CV::accent(this), 40, body), 0,
                      Qt::AlignHCenter);
    QLabel *heading = CV::heading(this).label(QStringLiteral("Your saved tabs live here."), body);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    QLabel *text = CV::body(this).label(
        QStringLiteral(
            "Use the Saved tabs button beside your tabs (Save current tab… or Save all tabs "
            "as a set…), or create a set below."),
        body);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *create = smallButton(QStringLiteral("New tab set"), QStringLiteral("add"), body);
    create->setObjectName(QStringLiteral("saved-tabs-empty-new-set"));
    if (!m_controller->busy())
        create->setOnPressed([this] { start(newSet()); });
    layout->addWidget(create, 0, Qt::AlignHCenter);
    auto *card = new CVCard(body, parent);
    card->setObjectName(QStringLiteral("saved-tabs-empty"));
    return card;
}

QWidget *SavedTabsScreen::setCard(const SavedTabSet &set, int index, QWidget *parent)
{
    const bool busy = m_controller->busy();
    const bool startup = m_controller->document().startupSetId == set.id;
    const QString id = set.id;
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(CV::heading(this).label(set.name, body));
    titles->addWidget(CV::small(this).label(
        countText(set.tabs.size()) + (startup ? QStringLiteral(" · Opens at startup") : QString()),
        body));
    header->addLayout(titles, 1);

    auto *openAll
        = smallButton(QStringLiteral("Open all"), QStringLiteral("open_in_browser"), body);
    openAll->setObjectName(QStringLiteral("open-set-") + id);
    if (!busy && !set.tabs.isEmpty())
        openAll->setOnPressed([this, set] { start(m_controller->openSet(set)); });
    header->addWidget(openAll);

    auto *toggle = new CVIconButton(
        startup ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
        startup ? QStringLiteral("Do not open at startup") : QStringLiteral("Open at startup"),
        QSize(32, 32), 20, body);
    toggle->setObjectName(QStringLiteral("startup-set-") + id);
    toggle->setColour(startup ? CV::accent(this) : CV::muted(this));
    toggle->setEnabled(!busy && !set.tabs.isEmpty());
    connect(toggle, &QAbstractButton::clicked, this, [this, id] {
        saveDocument(SavedTabsEdits::toggleStartup(m_controller->document(), id));
    });
    header->addWidget(toggle);
    CVTextStyle toggleStyle = CV::small(this);
    toggleStyle.colour = startup ? CV::accent(this) : CV::muted(this);
    header->addWidget(toggleStyle.label(
        startup ? QStringLiteral("Opens at startup") : QStringLiteral("Open at startup"), body));

    auto *menu = new CVIconButton(QStringLiteral("more_vert"), QStringLiteral("Set options"),
                                  QSize(32, 32), 20, body);
    menu->setObjectName(QStringLiteral("set-menu-") + id);
    menu->setColour(CV::ink(this));
    menu->setEnabled(!busy);
    connect(menu, &QAbstractButton::clicked, this,
            [this, id, index, menu] { showSetMenu(id, index, menu); });
    header->addWidget(menu);
    layout->addLayout(header);

    layout->addWidget(divider(body));
    if (set.tabs.isEmpty())
        layout->addWidget(CV::small(this).label(QStringLiteral("Add pages to this set."), body));
    for (qsizetype i = 0; i < set.tabs.size(); ++i)
        layout->addWidget(tabRow(set, set.tabs[i], int(i), body));

    auto *addTab = smallButton(QStringLiteral("Add tab"), QStringLiteral("add"), body);
    addTab->setObjectName(QStringLiteral("add-tab-") + id);
    if (!busy)
        addTab->setOnPressed([this, id] { start(editTab(id, std::nullopt)); });
    layout->addWidget(addTab, 0, Qt::AlignLeft);

    auto *card = new CVCard(body, parent);
    card->setObjectName(QStringLiteral("saved-set-") + id);
    return card;
}

QWidget *SavedTabsScreen::tabRow(const SavedTabSet &set, const SavedTabEntry &tab, int index,
                                 QWidget *parent)
{
    const bool busy = m_controller->busy();
    const QString setId = set.id;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("saved-tab-") + tab.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new ColourStripe(savedTabColour(tab), row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(tab.title, row);
    title->setFont(CV::body(this).font(title->font()));
    texts->addWidget(title);
    auto *below = new QHBoxLayout;
    below->setSpacing(0);
    auto *owner = new ElidedLabel(SavedTabsDialogRules::userLabel(&tab), row);
    CVTextStyle ownerStyle = CV::small(this);
    ownerStyle.weight = 600;
    owner->setFont(ownerStyle.font(owner->font()));
    auto *address
        = new ElidedLabel(QStringLiteral(" · ") + tab.url.toString(QUrl::FullyEncoded), row);
    address->setFont(CV::small(this).font(address->font()));
    for (QLabel *label : {static_cast<QLabel *>(owner), static_cast<QLabel *>(address)}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, CV::muted(this));
        label->setPalette(palette);
    }
    // The owner takes at most two sevenths of the line, the address the rest.
    owner->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    owner->setMaximumWidth(owner->fontMetrics().horizontalAdvance(owner->toolTip()) + 2);
    below->addWidget(owner);
    below->addWidget(address, 1);
    texts->addLayout(below);
    line->addLayout(texts, 1);

    auto *open = new CVIconButton(QStringLiteral("open_in_browser"),
                                  QStringLiteral("Open ") + tab.title, QSize(32, 32), 20, row);
    open->setObjectName(QStringLiteral("open-tab-") + tab.id);
    open->setColour(CV::ink(this));
    open->setEnabled(!busy);
    connect(open, &QAbstractButton::clicked, this,
            [this, tab] { start(m_controller->openTab(tab)); });
    line->addWidget(open);
    auto *menu = new CVIconButton(QStringLiteral("more_vert"), QStringLiteral("Tab options"),
                                  QSize(32, 32), 20, row);
    menu->setObjectName(QStringLiteral("tab-menu-") + tab.id);
    menu->setColour(CV::ink(this));
    menu->setEnabled(!busy);
    connect(menu, &QAbstractButton::clicked, this,
            [this, setId, index, menu] { showTabMenu(setId, index, menu); });
    line->addWidget(menu);
    return row;
}

void SavedTabsScreen::showSetMenu(const QString &setId, int index, QWidget *anchor)
{
    const int count = int(m_controller->document().sets.size());
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("set-menu"));
    menu->addAction(QStringLiteral("Rename set"), this, [this, setId] { start(renameSet(setId)); });
    menu->addAction(QStringLiteral("Move set up"), this,
                    [this, index] {
                        saveDocument(SavedTabsEdits::moveSet(m_controller->document(), index, -1));
                    })
        ->setEnabled(index > 0);
    menu->addAction(QStringLiteral("Move set down"), this,
                    [this, index] {
                        saveDocument(SavedTabsEdits::moveSet(m_controller->document(), index, 1));
                    })
        ->setEnabled(index < count - 1);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete set"), this, [this, setId] { start(deleteSet(setId)); });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void SavedTabsScreen::showTabMenu(const QString &setId, int index, QWidget *anchor)
{
    const SavedTabSet *set = m_controller->document().set(setId);
    if (!set || index >= set->tabs.size())
        return;
    const int count = int(set->tabs.size());
    const QString tabId = set->tabs[index].id;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("tab-menu"));
    menu->addAction(QStringLiteral("Edit tab"), this,
                    [this, setId, tabId] { start(editTab(setId, tabId)); });
    menu->addAction(QStringLiteral("Move tab up"), this,
                    [this, setId, index] {
                        saveDocument(
                            SavedTabsEdits::moveTab(m_controller->document(), setId, index, -1));
                    })
        ->setEnabled(index > 0);
    menu->addAction(QStringLiteral("Move tab down"), this,
                    [this, setId, index] {
                        saveDocument(
                            SavedTabsEdits::moveTab(m_controller->document(), setId, index, 1));
                    })
        ->setEnabled(index < count - 1);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete tab"), this, [this, setId, tabId] {
        saveDocument(SavedTabsEdits::deleteTab(m_controller->document(), setId, tabId));
    });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void SavedTabsScreen::saveDocument(const SavedTabsDocument &document)
{
    start(m_controller->save(document));
}

void SavedTabsScreen::showMessage(const QString &text)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(SnackBar {.message = text});
}

QCoro::Task<void> SavedTabsScreen::newSet()
{
    QPointer<SavedTabsScreen> self = this;
    const int generation = m_controller->generation();
    QCoro::Task<std::optional<QString>> dialog = showSavedTabsNameDialog(this);
    const std::optional<QString> name = co_await std::move(dialog);
    if (!self || !name || self->m_controller->generation() != generation)
        co_return;
    QCoro::Task<void> saving = self->m_controller->save(
        SavedTabsEdits::appendSet(self->m_controller->document(), *name));
    co_await std::move(saving);
}

QCoro::Task<void> SavedTabsScreen::renameSet(QString setId)
{
    const SavedTabSet *set = m_controller->document().set(setId);
    if (!set)
        co_return;
    QPointer<SavedTabsScreen> self = this;
    const int generation = m_controller->generation();
    QCoro::Task<std::optional<QString>> dialog
        = showSavedTabsNameDialog(this, QStringLiteral("Rename tab set"), set->name);
    const std::optional<QString> name = co_await std::move(dialog);
    if (!self || !name || self->m_controller->generation() != generation)
        co_return;
    QCoro::Task<void> saving = self->m_controller->save(
        SavedTabsEdits::renameSet(self->m_controller->document(), setId, *name));
    co_await std::move(saving);
}

QCoro::Task<void> SavedTabsScreen::deleteSet(QString setId)
{
    const SavedTabSet *set = m_controller->document().set(setId);
    if (!set)
        co_return;
    QPointer<SavedTabsScreen> self = this;
    const int generation = m_controller->generation();
    const CVConfirmation question {
        QStringLiteral("Delete \u201c") + set->name + QStringLiteral("\u201d?"),
        QStringLiteral("This removes the saved set and its page addresses."),
        QStringLiteral("Delete")};
    QCoro::Task<bool> dialog = showCVConfirmDialog(this, question);
    const bool confirmed = co_await std::move(dialog);
    if (!self || !confirmed || self->m_controller->generation() != generation)
        co_return;
    QCoro::Task<void> saving = self->m_controller->save(
        SavedTabsEdits::deleteSet(self->m_controller->document(), setId));
    co_await std::move(saving);
}

QCoro::Task<void> SavedTabsScreen::editTab(QString setId, std::optional<QString> tabId)
{
    const SavedTabSet *set = m_controller->document().set(setId);
    if (!set)
        co_return;
    std::optional<SavedTabEntry> existing;
    for (const SavedTabEntry &tab : set->tabs) {
        if (tab.id == tabId)
            existing = tab;
    }
    if (tabId && !existing)
        co_return;
    QPointer<SavedTabsScreen> self = this;
    const int generation = m_controller->generation();
    QCoro::Task<std::optional<SavedTabEntry>> dialog
        = showSavedTabEditor(this, existing, m_controller->inputs().account.origin);
    const std::optional<SavedTabEntry> entry = co_await std::move(dialog);
    if (!self || !entry || self->m_controller->generation() != generation)
        co_return;
    QCoro::Task<void> saving = self->m_controller->save(
        SavedTabsEdits::putTab(self->m_controller->document(), setId, *entry));
    co_await std::move(saving);
}
