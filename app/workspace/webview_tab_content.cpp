/*
 * Builds the widget that holds one tab's page or native screen and keeps it in step with the
 * workspace state. build is the way in: it reuses the content stored in the record or makes a new
 * one, whose constructor picks the body and subscribes to the state's revisions. Each revision
 * runs refresh, which looks the record up again, puts up or takes down the ended-session panel and
 * hands a web page fresh options. The content holds only a guarded state pointer and the tab id,
 * so a vanished record turns refresh into a no-op.
 */
#include "app/workspace/webview_tab_content.h"

#include "app/webview/webview_page.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/workspace/native_tab_host.h"
#include "app/workspace/webview_shell_state.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kPanelMaxWidth = 480;
constexpr int kPanelMargin = 24;
constexpr int kPanelIconSize = 40;

class PanelIcon : public QWidget
{
public:
    PanelIcon(QString name, QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_colour(std::move(colour))
    {
        setFixedSize(kPanelIconSize, kPanelIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCVIcon(painter, QRectF(rect()), m_name, m_colour, kPanelIconSize);
    }

private:
    QString m_name;
    QColor m_colour;
};

// Laid over the tabs of a user whose web session ended: who it was, why, and
// a way to close that user's tabs.
class EndedSessionPanel : public QWidget
{
public:
    EndedSessionPanel(const WebSessionProfile &profile, const QString &message,
                      std::function<void()> onClose, QWidget *parent)
        : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
        auto *column = new QWidget(this);
        // The column holds at most 480 - 2 * 24 = 432 pixels, so with the outer margins the
        // panel's content spans no more than 480.
        column->setMaximumWidth(kPanelMaxWidth - 2 * kPanelMargin);
        outer->addStretch();
        outer->addWidget(column, 0, Qt::AlignHCenter);
        outer->addStretch();

        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new PanelIcon(QStringLiteral("person_off"), profile.accentColor, column),
                          0, Qt::AlignHCenter);
        layout->addSpacing(16);
        auto *label = new QLabel(profile.label, column);
        label->setFont(CV::heading(this).font(label->font()));
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
        layout->addSpacing(12);
        m_message = new QLabel(message, column);
        m_message->setFont(CV::body(this).font(m_message->font()));
        m_message->setAlignment(Qt::AlignHCenter);
        m_message->setWordWrap(true);
        layout->addWidget(m_message);
        layout->addSpacing(20);
        m_close = new CVButton(QStringLiteral("Close user tabs"), std::move(onClose), column);
        layout->addWidget(m_close);
    }

    QLabel *message() const { return m_message; }
    CVButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The opaque fill hides the page, which stays visible underneath in the stack.
        painter.fillRect(rect(), CV::surface(this));
    }

private:
    QLabel *m_message = nullptr;
    CVButton *m_close = nullptr;
};

// Closes every open tab of the profile through the normal close.
void closeUserTabs(const QPointer<WebviewShellState> &state, const QString &profileId)
{
    // The panel's button can outlive the state, so the guarded pointer is tested here and again
    // before each close.
    if (!state)
        return;
    QStringList ids;
    for (const WebviewTab *tab : state->visibleTabs()) {
        if (tab->profile.id == profileId)
            ids.append(tab->id);
    }
    // Closing a tab can change the tab list and destroy records, so the ids are gathered first and
    // no record pointer is held across a close.
    for (const QString &id : ids) {
        if (state)
            state->closeTab(id);
    }
}

} // namespace

WebviewTabContent *WebviewTabContent::build(WebviewShellState *state, const QString &tabId,
                                            std::optional<bool> shown)
{
    WebviewTab *tab = state ? state->record(tabId) : nullptr;
    if (!tab)
        return nullptr;
    // Without a value in `shown`, existing content keeps its visibility, while new content starts
    // as hidden.
    if (auto *existing = qobject_cast<WebviewTabContent *>(tab->content.data())) {
        if (shown)
            existing->setShown(*shown);
        return existing;
    }
    auto *content = new WebviewTabContent(state, tabId, shown.value_or(false));
    // Building the page or native screen may have changed the state, and
    // the record may have gone with its content.
    tab = state->record(tabId);
    // The new content was never stored in a record and has no parent, so nothing else would delete
    // it.
    if (!tab) {
        content->deleteLater();
        return nullptr;
    }
    tab->content = content;
    return content;
}

WebviewTabContent::WebviewTabContent(WebviewShellState *state, const QString &tabId, bool shown,
                                     QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_tabId(tabId)
    , m_shown(shown)
    , m_stack(new QStackedLayout(this))
{
    // StackAll keeps body and panel visible together; the default mode would hide the page
    // whenever the panel is current.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    WebviewTab *tab = record();
    if (tab && tab->isNative()) {
        m_body = new NativeTabHost(state, tabId, this);
    } else if (tab) {
        auto *page = new WebviewPage(state->pageOptionsFor(*tab, shown), this);
        // Building the page can change the state, so the pointer fetched before it may be stale
        // and is looked up again. The page becomes the body even if the record has gone, which
        // keeps m_body non-null.
        if ((tab = record()))
            tab->page = page;
        m_body = page;
    } else {
        m_body = new QWidget(this);
    }
    m_stack->addWidget(m_body);
    // Run once by hand, so that a session that ended before this content was built gets its panel
    // without waiting for the next revision.
    refresh();
    if (state)
        connect(state, &WebviewShellState::revisionChanged, this, &WebviewTabContent::refresh);
}

WebviewTabContent::~WebviewTabContent() = default;

void WebviewTabContent::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!shown) {
        // Only focus held by a widget inside this content is dropped; focus elsewhere in the
        // application is left alone.
        QWidget *focus = QApplication::focusWidget();
        if (focus && isAncestorOf(focus))
            focus->clearFocus();
    }
    refresh();
}

QWidget *WebviewTabContent::endedSessionPanel() const
{
    return m_endedPanel;
}

WebviewTab *WebviewTabContent::record() const
{
    return m_state ? m_state->record(m_tabId) : nullptr;
}

void WebviewTabContent::refresh()
{
    WebviewTab *tab = record();
    if (!tab)
        return;
    showEndedSession(m_state->endedSessionMessages().value(tab->profile.id));
    // A native tab's host fails the cast and gets no options.
    if (auto *page = qobject_cast<WebviewPage *>(m_body))
        page->setOptions(m_state->pageOptionsFor(*tab, m_shown));
}

void WebviewTabContent::showEndedSession(const std::optional<QString> &message)
{
    // An empty text counts as no ended session, the same as an absent one.
    const std::optional<QString> ended
        = message && !message->isEmpty() ? message : std::optional<QString>();
    // This runs at every revision, so an unchanged message must not rebuild the panel. The second
    // test also looks at the panel itself: if it was deleted from elsewhere while the message
    // stayed the same, it is made anew.
    if (ended == m_endedMessage && bool(m_endedPanel) == bool(ended))
        return;
    m_endedMessage = ended;
    // A changed message replaces the whole panel. Deleting it clears the guarded pointer and takes
    // the widget out of the stack, so the early return below leaves just the body.
    delete m_endedPanel;
    WebviewTab *tab = record();
    if (!ended || !tab)
        return;
    // The handler holds copies of the guarded state pointer and the profile id, not the record,
    // which can be gone by the time the button is clicked.
    m_endedPanel = new EndedSessionPanel(
        tab->profile, *ended,
        [state = m_state, profileId = tab->profile.id] { closeUserTabs(state, profileId); }, this);
    m_stack->addWidget(m_endedPanel);
    // With StackAll, the current widget is the one raised on top, so this puts the panel over the
    // body.
    m_stack->setCurrentWidget(m_endedPanel);
}
