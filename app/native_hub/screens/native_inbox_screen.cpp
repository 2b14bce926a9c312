#include "app/native_hub/screens/native_inbox_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxWidth = 1000;

CVButton *button(const QString &label, const QString &icon, std::function<void()> pressed,
                 QWidget *parent = nullptr)
{
    auto *made = new CVButton(label, std::move(pressed), parent);
    made->setIconName(icon);
    // A feed shows many actions at once: only a retry stands out.
    made->setQuiet(true);
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return made;
}

// Platform text is shown as it stands, never as markup.
QLabel *plain(const CVTextStyle &style, const QString &text, QWidget *parent)
{
    QLabel *label = style.label(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QString occurredText(const QDateTime &time)
{
    return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

QString nativeInboxActionLabel(const NativeHubAction &action)
{
    switch (action.kind()) {
    case NativeHubAction::Kind::map:
        return u"Locate"_s;
    case NativeHubAction::Kind::history:
        return u"History"_s;
    case NativeHubAction::Kind::prestart:
        return u"Pre-start"_s;
    case NativeHubAction::Kind::web:
        return u"Open"_s;
    }
    return {};
}

NativeInboxScreen::NativeInboxScreen(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"native-inbox"_s);
    setAutoFillBackground(true);
    m_feed = new NativeInboxFeed(m_inputs.api, m_inputs.initialItemId, this);
    m_feed->onCount = m_inputs.onCount;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new MacosAppBar(u"Notifications · My account"_s, this);
    m_appBar->setBackgroundColour(CV::headerColour(this));
    m_appBar->setForegroundColour(QColor(Qt::white));
    // The bar's Refresh stands for pulling the list down.
    m_refresh = new CVIconButton(u"refresh"_s, u"Refresh notifications"_s, QSize(36, 36), 20);
    m_refresh->setObjectName(u"native-inbox-refresh"_s);
    m_refresh->setColour(QColor(Qt::white));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_feed->refresh(); });
    m_appBar->setActions({m_refresh});
    layout->addWidget(m_appBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    connect(m_feed, &NativeInboxFeed::changed, this, &NativeInboxScreen::rebuild);
    rebuild();
    m_feed->start();
}

NativeInboxScreen::~NativeInboxScreen() = default;

void NativeInboxScreen::select(const NativeHubAction &action, const QString &label,
                               std::optional<QDateTime> time)
{
    if (m_inputs.onSelect)
        m_inputs.onSelect({action, label, time});
}

QWidget *NativeInboxScreen::toolbar()
{
    auto *row = new QWidget;
    auto *layout = new CVWrapLayout(8, 8, row);
    if (m_feed->focusId()) {
        CVButton *all = button(u"All notifications"_s, u"inbox"_s, [this] { m_feed->showAll(); });
        all->setObjectName(u"native-inbox-all"_s);
        layout->addWidget(all);
    }
    for (const bool unread : {false, true}) {
        CVButton *choice = button(unread ? u"Unread"_s : u"All"_s,
                                  m_feed->unreadOnly() == unread ? u"check"_s : QString(),
                                  [this, unread] { m_feed->setUnreadOnly(unread); });
        choice->setObjectName(unread ? u"native-inbox-unread"_s : u"native-inbox-all-items"_s);
        choice->setCheckable(true);
        choice->setChecked(m_feed->unreadOnly() == unread);
        layout->addWidget(choice);
    }
    return row;
}

QWidget *NativeInboxScreen::failure(const QString &message, std::function<void()> retry)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plain(CV::body(this), message, box));
    CVButton *again = button(u"Retry"_s, u"refresh"_s, std::move(retry), box);
    again->setQuiet(false);
    layout->addWidget(again, 0, Qt::AlignLeft);
    return box;
}

QWidget *NativeInboxScreen::sections()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const NativeNotificationSection &section : m_feed->summary()->sections) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(
            plain(CV::heading(this), u"%1 (%2)"_s.arg(section.title).arg(section.count), content));
        for (const NativeNotificationPreview &preview : section.items) {
            CVButton *open = button(preview.title, u"chevron_right"_s,
                                    [this, preview] { select(preview.action, preview.title); });
            open->setToolTip(preview.subtitle.toHtmlEscaped());
            column->addWidget(open, 0, Qt::AlignLeft);
        }
        column->addWidget(button(
                              section.actionLabel, u"open_in_new"_s,
                              [this, section] { select(section.action, section.title); }, content),
                          0, Qt::AlignLeft);
        auto *card = new CVCard(content);
        card->setObjectName(u"native-inbox-section-"_s + section.kind);
        layout->addWidget(card);
    }
    return box;
}

QWidget *NativeInboxScreen::card(const NativeInboxItem &item)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *title = plain(CV::heading(this), item.title, content);
    QFont font = title->font();
    font.setBold(!item.read);
    title->setFont(font);
    column->addWidget(title);
    QString meta = item.assetName + u" · "_s + occurredText(item.occurredAt);
    if (item.acknowledged)
        meta += u" · Acknowledged"_s;
    column->addWidget(plain(CV::small(this), meta, content));
    column->addWidget(plain(CV::body(this), item.body, content));
    auto *actions = new QWidget(content);
    auto *row = new CVWrapLayout(8, 8, actions);
    const bool busy = m_feed->isPending(item.id) || m_feed->mutating();
    for (const NativeHubAction &action : item.actions) {
        CVButton *open
            = button(nativeInboxActionLabel(action), u"open_in_new"_s,
                     [this, action, item] { select(action, item.assetName, item.occurredAt); });
        row->addWidget(open);
    }
    const auto mutation = [this, &row, busy, id = item.id](
                              NativeInboxMutation kind, const QString &label, const QString &icon) {
        if (!m_feed->supports(kind))
            return;
        CVButton *change = button(label, icon, [this, id, kind] { m_feed->update(id, kind); });
        change->setEnabled(!busy);
        row->addWidget(change);
    };
    if (item.read)
        mutation(NativeInboxMutation::unread, u"Mark unread"_s, u"mark_email_unread"_s);
    else
        mutation(NativeInboxMutation::read, u"Mark read"_s, u"mark_email_read"_s);
    if (item.acknowledged)
        mutation(NativeInboxMutation::unacknowledge, u"Unacknowledge"_s, u"undo"_s);
    else
        mutation(NativeInboxMutation::acknowledge, u"Acknowledge"_s, u"done"_s);
    if (item.editAction) {
        const NativeHubAction edit = *item.editAction;
        row->addWidget(
            button(u"Edit"_s, u"edit"_s, [this, edit] { select(edit, u"Edit notification"_s); }));
    }
    column->addWidget(actions);
    auto *card = new CVCard(content);
    card->setObjectName(u"native-inbox-item-"_s + item.id);
    return card;
}

void NativeInboxScreen::rebuild()
{
    const NativeInboxFeed &feed = *m_feed;
    m_refresh->setEnabled(!feed.loading() && !feed.mutating());
    const int position = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    auto *body = new QWidget(page);
    body->setMaximumWidth(kMaxWidth);
    outer->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(toolbar());
    if (feed.loading() || feed.summaryLoading()) {
        auto *progress = new QProgressBar(body);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        layout->addWidget(progress);
    }
    for (const std::optional<QString> &notice : {feed.clientNotice(), feed.updateError()}) {
        if (notice)
            layout->addWidget(plain(CV::small(this), *notice, body));
    }
    if (!feed.unreadOnly() && !feed.focusId()) {
        if (feed.summaryError())
            layout->addWidget(failure(*feed.summaryError(), [this] { m_feed->refresh(); }));
        if (feed.summary())
            layout->addWidget(sections());
    }
    if (!feed.items().isEmpty() || feed.loading())
        layout->addWidget(plain(CV::heading(this),
                                feed.unreadOnly() ? u"Unread asset alerts"_s : u"Asset alerts"_s,
                                body));
    if (feed.loadError())
        layout->addWidget(failure(*feed.loadError(), [this] { m_feed->refresh(); }));
    if (feed.showsEmptyText())
        layout->addWidget(plain(CV::body(this), u"No notifications to show."_s, body));
    for (const NativeInboxItem &item : feed.items())
        layout->addWidget(card(item));
    if (feed.hasMore()) {
        CVButton *more = button(
            feed.loadingMore() ? u"Loading…"_s : u"Load more"_s, {}, [this] { m_feed->loadMore(); },
            body);
        more->setObjectName(u"native-inbox-load-more"_s);
        more->setEnabled(!feed.loadingMore() && !feed.mutating());
        layout->addWidget(more, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    m_scroll->setWidget(page);
    m_scroll->verticalScrollBar()->setValue(position);
}
