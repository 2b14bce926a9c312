/*
 * Shows a searchable list of clients in a dialog and hands the one pressed to the caller's
 * callback. Typed text goes to the feed, and each change the feed signals makes the dialog discard
 * the list page and build a new one from the feed's present state. Rows, messages and buttons
 * therefore hold no state of their own. The search field and progress bar sit outside that page,
 * so typing and focus survive a rebuild.
 */
#include "app/native_hub/screens/native_client_picker.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

CVButton *row(const QString &name, bool chosen, std::function<void()> pressed)
{
    auto *button = new CVButton(name, std::move(pressed));
    button->setQuiet(true);
    button->setIconName(chosen ? u"check"_s : QString());
    button->setCheckable(true);
    button->setChecked(chosen);
    return button;
}

} // namespace

NativeClientPicker::NativeClientPicker(Inputs inputs, QWidget *parent)
    : QDialog(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"native-client-picker"_s);
    setWindowTitle(u"Filter notifications"_s);
    // Reads m_inputs because the parameter has been moved from. The feed must exist before the
    // connections and the first rebuild below use it.
    m_feed = new NativeClientPickerFeed(m_inputs.api, m_inputs.firstPage, this);
    const QWidget *window = parent ? parent->window() : nullptr;
    // With a parent, takes 80% of its window's height: 1000 gives 800.
    resize(560, window ? int(window->height() * 0.8) : 600);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CV::heading(this).label(u"Filter notifications"_s, content));
    m_search = new QLineEdit(content);
    m_search->setObjectName(u"native-client-search"_s);
    m_search->setPlaceholderText(u"Search clients"_s);
    m_search->setMaxLength(120);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(QIcon::fromTheme(u"edit-find"_s), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textEdited, m_feed, &NativeClientPickerFeed::setQuery);
    layout->addWidget(m_search);
    auto *progress = new QProgressBar(content);
    // An equal minimum and maximum make Qt show a busy bar without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    m_progress = progress;
    layout->addWidget(progress);
    m_list = new QScrollArea(content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    layout->addWidget(m_list, 1);
    auto *cancel = new CVButton(u"Cancel"_s, [this] { reject(); });
    cancel->setQuiet(true);
    cancel->setObjectName(u"native-client-cancel"_s);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    // A dialog is a window of its own: it takes the theme here.
    outer->addWidget(new CVThemeHost(new CVCard(content), false));
    // Connected before start() so that no change is missed; the direct rebuild shows "All clients"
    // before any signal comes.
    connect(m_feed, &NativeClientPickerFeed::changed, this, &NativeClientPicker::rebuild);
    rebuild();
    m_feed->start();
}

// The callback, if set, runs before the dialog closes as accepted; Cancel rejects without calling
// it.
void NativeClientPicker::choose(const NativeNotificationClient &client)
{
    if (m_inputs.onChosen)
        m_inputs.onChosen(client);
    accept();
}

void NativeClientPicker::rebuild()
{
    const NativeClientPickerFeed &feed = *m_feed;
    m_progress->setVisible(feed.loading() || feed.loadingMore());
    const int position = m_list->verticalScrollBar()->value();
    // A press on Retry or "Load more clients" may lead here while that button's handler is still
    // running, so the old page is deleted later, not at once.
    if (QWidget *old = m_list->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // No chosen id ticks this row, yet pressing it reports the id "all", not an empty one.
    CVButton *all = row(u"All clients"_s, !m_inputs.chosenClientId, [this] {
        choose({u"all"_s, u"All clients"_s});
    });
    all->setObjectName(u"native-client-all"_s);
    layout->addWidget(all, 0, Qt::AlignLeft);
    for (const NativeNotificationClient &client : feed.clients()) {
        // Captures the client by value, so the row doesn't depend on the feed's list staying
        // unchanged.
        CVButton *choice = row(client.name, m_inputs.chosenClientId == client.id,
                               [this, client] { choose(client); });
        choice->setObjectName(u"native-client-"_s + client.id);
        layout->addWidget(choice, 0, Qt::AlignLeft);
    }
    if (!feed.loading() && feed.clients().isEmpty() && !feed.error())
        layout->addWidget(CV::body(this).label(u"No matching clients."_s, page));
    if (feed.error()) {
        QLabel *message = CV::body(this).label(*feed.error(), page);
        // Keeps QLabel from rendering markup in the error text.
        message->setTextFormat(Qt::PlainText);
        layout->addWidget(message);
        auto *retry = new CVButton(u"Retry"_s, [this] { m_feed->reload(); });
        retry->setIconName(u"refresh"_s);
        retry->setQuiet(true);
        retry->setColour(nativeNotificationAccent(this));
        layout->addWidget(retry, 0, Qt::AlignLeft);
    }
    // Independent of the error above, so Retry and this button can appear together.
    if (feed.hasMore()) {
        auto *more = new CVButton(feed.loadingMore() ? u"Loading…"_s : u"Load more clients"_s,
                                  [this] { m_feed->loadMore(); });
        more->setObjectName(u"native-client-more"_s);
        more->setQuiet(true);
        more->setEnabled(!feed.loadingMore());
        layout->addWidget(more, 0, Qt::AlignLeft);
    }
    // Takes up spare height, keeping short lists at the top of the resizable page.
    layout->addStretch(1);
    m_list->setWidget(page);
    m_list->verticalScrollBar()->setValue(position);
}
