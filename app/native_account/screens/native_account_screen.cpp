/*
 * Shows the user's account as one page whose body is built anew when its data, section, theme or
 * busy state changes. _load fetches the data, _store replaces it after an edit, and both lead to
 * _rebuild, which has _body choose between a spinner, a load error, an embedded view for HTML
 * sections and the sections drawn here. Work started by the user runs through _action, one piece
 * at a time under m_busy, while m_dialogOpen guards the edit and delete dialogs. Coroutines hold
 * the screen as a QPointer and test it after a wait before they touch it again.
 */
#include "app/native_account/screens/native_account_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/native_account/native_account_api.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/screens/native_account_dialog.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/native_account/screens/native_account_section_view.h"
#include "app/native_account/signed_training_url.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_wrap_layout.h"
#include "platform/url_launcher/url_launcher.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace Rules = NativeAccountScreenRules;

namespace {

const int kContentWidth = 680;

// Null when there is no engine instance; _openPrivacyPolicy treats that like a failed launch.
UrlLauncher *urlLauncher()
{
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugin<UrlLauncher>() : nullptr;
}

// A row of the overview's list: an icon, the title and an icon at the end.
class AccountRow : public QAbstractButton
{
public:
    AccountRow(QString icon, QColor iconColour, const QString &title, QString trailing,
               QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(std::move(icon))
        , m_iconColour(std::move(iconColour))
        , m_trailing(std::move(trailing))
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the tint in paintEvent
        // depends on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {320, 48}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tint is painted before the opacity is lowered, and a disabled row gets none.
        if (underMouse() && isEnabled())
            painter.fillRect(rect(), CV::withAlpha(CV::ink(this), 0.05));
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        const qreal middle = height() / 2.0;
        paintCVIcon(painter, QRectF(4, middle - 12, 24, 24), m_icon, m_iconColour, 22);
        const CVTextStyle body = CV::body(this);
        painter.setFont(body.font(font()));
        painter.setPen(body.colour);
        // Leaves 40 pixels on either side for the icons: in a row 320 wide the text runs from 40
        // to 280 and the end icon from 290 to 312.
        painter.drawText(QRectF(40, 0, width() - 80, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        paintCVIcon(painter, QRectF(width() - 30, middle - 11, 22, 22), m_trailing, CV::muted(this),
                    20);
    }

private:
    QString m_icon;
    QColor m_iconColour;
    QString m_trailing;
};

QVBoxLayout *column(QWidget *widget, int spacing = 12)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Returns the card and, through `layout`, the column inside it for the caller to fill. Callers
// make the contents with card->child() as parent, so that styles are looked up from inside the
// card.
CVCard *card(QWidget *parent, QVBoxLayout *&layout)
{
    auto *content = new QWidget;
    layout = column(content, 10);
    return new CVCard(content, parent);
}

QLabel *heading(const QString &text, QWidget *parent, qreal size = 0)
{
    CVTextStyle style = CV::heading(parent);
    if (size > 0)
        style.size = size;
    return style.label(text, parent);
}

QLabel *strong(const QString &text, QWidget *parent)
{
    CVTextStyle style = CV::body(parent);
    style.colour = CV::ink(parent);
    style.size = 16;
    style.weight = 600;
    return style.label(text, parent);
}

QLabel *muted(const QString &text, QWidget *parent)
{
    CVTextStyle style = CV::body(parent);
    style.colour = CV::muted(parent);
    return style.label(text, parent);
}

// `action` may be empty: the section builders pass an empty function while the screen is busy,
// which leaves a press with nothing to run.
CVButton *button(const QString &label, const QString &icon, std::function<void()> action,
                 QWidget *parent, bool quiet = false)
{
    auto *made = new CVButton(label, std::move(action), parent);
    made->setIconName(icon);
    made->setQuiet(quiet);
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return made;
}

// Puts the items side by side, wrapping where the width runs out. They arrive as children of the
// card's content and become children of the row here.
QWidget *wrapRow(const QList<QWidget *> &items, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new CVWrapLayout(10, 8, row);
    layout->setContentsMargins(0, 4, 0, 0);
    for (QWidget *item : items) {
        item->setParent(row);
        layout->addWidget(item);
    }
    return row;
}

// A circle in the brand colour with the initials, or a person outline.
class Avatar : public QWidget
{
public:
    Avatar(QString initials, QWidget *parent)
        : QWidget(parent)
        , m_initials(std::move(initials))
    {
        setFixedSize(56, 56);
        setObjectName(QStringLiteral("native-account-avatar"));
        setAccessibleName(m_initials);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor brand = CV::brand();
        painter.setPen(Qt::NoPen);
        painter.setBrush(brand);
        painter.drawEllipse(rect());
        const QColor foreground = CV::onColour(brand);
        if (m_initials.isEmpty()) {
            // The icon gets the middle 28 pixels of the circle: 56 less 14 on each side.
            paintCVIcon(painter, QRectF(rect()).adjusted(14, 14, -14, -14),
                        QStringLiteral("person_outline"), foreground, 28);
            return;
        }
        QFont font = this->font();
        font.setPixelSize(21);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

} // namespace

// Sets up the parts that last, the app bar above a navigator of the screen's own, and then builds
// the first body. m_page lies in the navigator's first route, wrapped in the messenger that _snack
// looks up; _rebuild replaces only what is inside m_page.
NativeAccountScreen::NativeAccountScreen(NativeAccountScreenInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_section(m_inputs.initialSection)
{
    setObjectName(QStringLiteral("native-account-screen"));
    auto *layout = column(this, 0);
    m_appBar = new MacosAppBar(QStringLiteral("My account"), this);
    auto *back
        = new CVIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QSize(36, 36), 20);
    back->setObjectName(QStringLiteral("native-account-back"));
    connect(back, &QAbstractButton::clicked, this, [this] { _back(); });
    m_appBar->setLeading(back);
    auto *refresh
        = new CVIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), QSize(36, 36), 20);
    refresh->setObjectName(QStringLiteral("native-account-refresh"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { this->refresh(); });
    m_appBar->setActions({refresh});
    layout->addWidget(m_appBar);

    m_navigator = new Navigator(this);
    auto *messenger = new SnackBarMessenger;
    m_page = new QWidget;
    m_pageLayout = column(m_page, 0);
    messenger->setChild(m_page);
    // Nobody waits for this route to close. A QCoro task goes on running when its Task object is
    // dropped.
    [[maybe_unused]] QCoro::Task<QVariant> first
        = m_navigator->push(new Route(QStringLiteral("/native-account/page"), messenger));
    layout->addWidget(m_navigator, 1);

    // The enrollment is shown only in the devices section, so a change needs no rebuild while
    // another one is open. _show builds that section with the current value later.
    if (m_inputs.deviceAlertEnrollment)
        m_inputs.deviceAlertEnrollment->addListener(this, [this] {
            if (m_section == NativeAccountSection::devices)
                _rebuild();
        });
    // Colours are read from the theme while the widgets are built, so a theme change calls for a
    // new body.
    new CVThemeDependency(this, [this] { _rebuild(); });
    _rebuild();
    // A QCoro task starts at the call and not when awaited: _load has already set m_loading and
    // rebuilt the body before the constructor returns.
    [[maybe_unused]] QCoro::Task<> loading = _load(QPointer<NativeAccountScreen>(this));
}

// A load that resumes during destruction finds another generation and stops before it changes
// anything.
NativeAccountScreen::~NativeAccountScreen()
{
    ++m_generation;
}

// Before the data has arrived any section is accepted, and _load checks it once the account is
// known. With data the check is made here, and a section the account lacks becomes the profile.
void NativeAccountScreen::setInitialSection(NativeAccountSection section)
{
    if (!m_data || Rules::hasSection(*m_data, section))
        m_section = section;
    else
        m_section = NativeAccountSection::profile;
    _rebuild();
}

// The data and the section view came from the former api, so both go before the new load starts.
// With m_data empty, _body falls back to the spinner until that load ends.
void NativeAccountScreen::setApi(std::shared_ptr<NativeAccountApi> api)
{
    if (api == m_inputs.api)
        return;
    m_inputs.api = std::move(api);
    m_data.reset();
    // The pointer clears itself with its widget; the section it stood for has to be reset by hand.
    delete m_sectionView;
    m_sectionViewFor.reset();
    [[maybe_unused]] QCoro::Task<> loading = _load(QPointer<NativeAccountScreen>(this));
}

// Ignored while an action or a load runs. In an HTML section only the embedded view is refreshed
// and the account data stays as it is; in the other sections the whole account is loaded again.
void NativeAccountScreen::refresh()
{
    if (m_busy || m_loading)
        return;
    if (m_sectionView && m_sectionViewFor == m_section) {
        // _sectionView is the one place that fills m_sectionView, with a NativeAccountSectionView,
        // which is what makes this cast valid.
        static_cast<NativeAccountSectionView *>(m_sectionView.data())->refresh();
        return;
    }
    [[maybe_unused]] QCoro::Task<> loading = _load(QPointer<NativeAccountScreen>(this));
}

// `self` must be alive at the call, as it is used untested until the first wait. m_data is kept
// during the load: a reload shows the old page under a progress bar, and if it fails that page
// stays, with the error above it.
QCoro::Task<> NativeAccountScreen::_load(QPointer<NativeAccountScreen> self)
{
    const int generation = ++self->m_generation;
    // Keeps the api alive during the wait, and lets the result be matched against the api in use
    // when it arrives.
    const std::shared_ptr<NativeAccountApi> api = self->m_inputs.api;
    self->m_loading = true;
    self->m_error.reset();
    self->_rebuild();
    std::optional<NativeAccountData> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await api->load();
    } catch (...) {
        failure = Rules::failureMessage(std::current_exception());
    }
    // By now m_loading and m_error may belong to a newer load. If load 4 is overtaken by load 5,
    // it leaves here without clearing the flag, and the progress display stays until 5 has ended.
    if (!self || self->m_generation != generation)
        co_return;
    if (loaded && self->m_inputs.api == api) {
        self->m_data = std::move(loaded);
        // The account may not offer the section that is open, whether it was set before the data
        // came or was dropped since the last load.
        if (!Rules::hasSection(*self->m_data, self->m_section))
            self->m_section = NativeAccountSection::profile;
    }
    if (failure)
        self->m_error = failure;
    self->m_loading = false;
    self->_rebuild();
}

// Starts `work` unless another action is running; in that case it is dropped and not queued. The
// rebuild after setting m_busy gives the guarded buttons empty actions before the work begins.
void NativeAccountScreen::_action(Work work)
{
    if (m_busy)
        return;
    m_busy = true;
    _rebuild();
    [[maybe_unused]] QCoro::Task<> running
        = _runAction(QPointer<NativeAccountScreen>(this), std::move(work));
}

// Turns whatever `work` throws into a snack bar message, so coroutines started through _action
// report a failure by throwing. `work` is taken by value and lives in the coroutine's frame, which
// keeps its captures valid until the wait is over.
QCoro::Task<> NativeAccountScreen::_runAction(QPointer<NativeAccountScreen> self, Work work)
{
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (...) {
        failure = Rules::failureMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        self->_snack(*failure);
    // Cleared before the rebuild, which reads it to decide which buttons get an action. A _store
    // during the work has rebuilt the body too, but still as busy, so this second rebuild is
    // needed to bring the buttons back.
    self->m_busy = false;
    self->_rebuild();
}

// Goes up one level: from a section to the overview, and from the overview out of the screen
// through the navigator around it. Does nothing while an action runs or while another route lies
// over the page in the screen's own navigator.
void NativeAccountScreen::_back()
{
    if (m_busy || m_navigator->canPop())
        return;
    if (m_section != NativeAccountSection::profile) {
        _show(NativeAccountSection::profile);
        return;
    }
    if (Navigator *outer = Navigator::of(this))
        outer->maybePop();
}

void NativeAccountScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even when _back then does nothing, so that Escape does not travel on to a parent
    // widget and close something there.
    event->accept();
    _back();
}

void NativeAccountScreen::_show(NativeAccountSection section)
{
    m_section = section;
    m_scrollValue = 0;
    _rebuild();
}

// Takes the data that came back from a successful change. If it lacks the open section, the
// profile is shown in its place; _body relies on m_section being one the account has.
void NativeAccountScreen::_store(NativeAccountData data)
{
    m_data = std::move(data);
    if (!Rules::hasSection(*m_data, m_section))
        m_section = NativeAccountSection::profile;
    _rebuild();
}

// The search starts at m_page because the messenger is above it in the widget tree, inside the
// screen. Without a messenger the message is dropped.
void NativeAccountScreen::_snack(const QString &message)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(m_page))
        messenger->showSnackBar({.message = message});
}

void NativeAccountScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), CV::surface(this));
}

// Called from each rebuild, because the bar is not part of the body that is replaced and would
// otherwise keep the colours of the former theme.
void NativeAccountScreen::_styleAppBar()
{
    // As the other native screens' bars: the theme's header colour.
    const QColor foreground(Qt::white);
    m_appBar->setBackgroundColour(CV::headerColour(this));
    m_appBar->setForegroundColour(foreground);
    for (auto *button : m_appBar->findChildren<CVIconButton *>())
        button->setColour(foreground);
}

// Replaces the whole body, in an order that matters: the scroll position is read and the section
// view taken out while the old body still exists, then that body is deleted and _body makes the
// next one from the current state.
void NativeAccountScreen::_rebuild()
{
    _styleAppBar();
    if (m_scroll && m_scroll->parent())
        m_scrollValue = m_scroll->verticalScrollBar()->value();
    // As a child of the body the view would be deleted with it and have to start over. Once
    // detached it survives, and _body either places it in the new body or deletes it, so it is not
    // left without an owner.
    if (m_sectionView)
        m_sectionView->setParent(nullptr);
    delete m_body;
    m_body = _body();
    m_pageLayout->addWidget(m_body);
    // Set by now only if _body drew a section in a scroll area; with a spinner, a load error or an
    // HTML section it is null.
    if (m_scroll) {
        const QPointer<QScrollArea> scroll = m_scroll;
        const int value = m_scrollValue;
        // A scroll bar limits its value to its range, and a new area has no proper range until it
        // has been laid out. Setting the old position at once could end at 0, so it waits for the
        // event loop. Another rebuild may delete the area before then, which the QPointer reveals.
        QTimer::singleShot(0, scroll, [scroll, value] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(value);
        });
    }
}

// Gives back the existing view as long as the section is the same, which is how it lives through
// rebuilds. For another section a new view is made from the current api.
QWidget *NativeAccountScreen::_sectionView()
{
    if (m_sectionView && m_sectionViewFor == m_section)
        return m_sectionView;
    delete m_sectionView;
    const QPointer<NativeAccountScreen> self(this);
    // Links go through _action, so they share the busy state and the error message with the
    // buttons, and a link pressed during an action is dropped. The view gets a QPointer because it
    // has no parent yet when it is made.
    m_sectionView = new NativeAccountSectionView(m_inputs.api, m_section, [self](const QUrl &url) {
        if (self)
            self->_action([self, url] { return self->m_inputs.onOpenLink(url); });
    });
    m_sectionViewFor = m_section;
    return m_sectionView;
}

// Decides from the state, in this order: spinner while there is no data yet, error page when there
// is still none after the load, otherwise the page itself. On the page, a progress bar, a header
// with the way back and an error line are added above the section as needed.
QWidget *NativeAccountScreen::_body()
{
    // Another section, or no page to show it with, starts a fresh view.
    if (!m_data || m_sectionViewFor != m_section) {
        delete m_sectionView;
        m_sectionViewFor.reset();
    }
    auto *body = new QWidget(m_page);
    body->setObjectName(QStringLiteral("native-account-body"));
    QVBoxLayout *layout = column(body, 8);
    // The old scroll area went with the old body; only _drawnSection sets a new one.
    m_scroll = nullptr;
    if (!m_data && m_loading) {
        layout->addStretch(1);
        layout->addWidget(new CVProgressIndicator(36, 3, CV::accent(body), body), 0,
                          Qt::AlignCenter);
        layout->addStretch(1);
        return body;
    }
    // Loading has ended without data. m_error holds the reason if there was one, and the general
    // text stands in for it otherwise.
    if (!m_data) {
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addStretch(1);
        layout->addWidget(new CVIconView(QStringLiteral("person_off"), CV::muted(body), 64, body),
                          0, Qt::AlignCenter);
        QLabel *message = CV::body(body).label(
            m_error.value_or(QStringLiteral("My account could not load.")), body);
        message->setObjectName(QStringLiteral("native-account-load-error"));
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        const QPointer<NativeAccountScreen> self(this);
        layout->addWidget(button(
                              QStringLiteral("Try again"), QStringLiteral("refresh"),
                              [self] {
                                  // The button can outlast neither the screen nor the body, but
                                  // the load it starts can, so the QPointer is passed on to _load.
                                  if (self) [[maybe_unused]]
                                      QCoro::Task<> loading = _load(self);
                              },
                              body),
                          0, Qt::AlignCenter);
        layout->addStretch(1);
        return body;
    }
    if (m_loading || m_busy) {
        auto *progress = new QProgressBar(body);
        progress->setObjectName(QStringLiteral("native-account-progress"));
        // An empty range makes QProgressBar show activity without a percentage, as the length of a
        // load or an action is not known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(3);
        layout->addWidget(progress);
    }
    if (m_section != NativeAccountSection::profile) {
        auto *header = new QHBoxLayout;
        header->setContentsMargins(12, 4, 16, 0);
        auto *toOverview = button(
            QStringLiteral("My account"), QStringLiteral("chevron_left"),
            m_busy ? std::function<void()>() : [this] { _show(NativeAccountSection::profile); },
            body, true);
        toOverview->setObjectName(QStringLiteral("native-account-overview"));
        header->addWidget(toOverview);
        header->addStretch(1);
        header->addWidget(heading(Rules::title(m_section), body));
        layout->addLayout(header);
    }
    // Reached only with data present, so it is a reload that failed, and the section below still
    // shows what was loaded before.
    if (m_error) {
        CVTextStyle style = CV::body(body);
        style.colour = kNativeAccountDanger;
        QLabel *line = style.label(*m_error, body);
        line->setObjectName(QStringLiteral("native-account-error"));
        line->setContentsMargins(16, 0, 16, 0);
        layout->addWidget(line);
    }
    // The embedded view takes the remaining height directly, without the scroll area of
    // _drawnSection, and m_scroll stays null.
    if (isNativeAccountHtmlSection(m_section)) {
        layout->addWidget(_sectionView(), 1);
        return body;
    }
    layout->addWidget(_drawnSection(*m_data), 1);
    return body;
}

// Wraps the open section in a vertical scroll area and records that area in m_scroll for _rebuild.
// _body has dealt with the HTML sections already, so what reaches the default branch is the
// profile.
QWidget *NativeAccountScreen::_drawnSection(const NativeAccountData &data)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("native-account-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *centring = new QHBoxLayout(holder);
    centring->setContentsMargins(16, 12, 16, 24);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kContentWidth);
    QVBoxLayout *layout = column(content, 14);
    switch (m_section) {
    case NativeAccountSection::security:
        layout->addWidget(_security(data, content));
        break;
    case NativeAccountSection::devices:
        layout->addWidget(_devices(data, content));
        break;
    case NativeAccountSection::deleteAccount:
        layout->addWidget(_deletion(content));
        break;
    default:
        layout->addWidget(_overview(data, content));
        break;
    }
    layout->addStretch(1);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centres the content and caps its width. With 1000 pixels inside the margins, the stretches
    // of 1, 100 and 1 would give the content about 980; the maximum of 680 holds it back, and the
    // remaining 320 are split into 160 on each side. With 510 pixels it gets about 500.
    centring->addStretch(1);
    centring->addWidget(content, 100);
    centring->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    m_scroll = scroll;
    return scroll;
}

// Stacks the profile card, the list of sections and outside links, and the button that leads to
// deletion. The later parts depend on the account data and the inputs, so each may be absent.
QWidget *NativeAccountScreen::_overview(const NativeAccountData &data, QWidget *parent)
{
    auto *overview = new QWidget(parent);
    QVBoxLayout *layout = column(overview, 14);
    const NativeAccountProfile &profile = data.profile;
    // Handlers that start a coroutine pass this pointer on, because the coroutine can outlive the
    // screen. Plain `this` will do in the handlers themselves, since the connections have the
    // screen as context and end with it.
    const QPointer<NativeAccountScreen> self(this);

    QVBoxLayout *profileLayout = nullptr;
    CVCard *profileCard = card(overview, profileLayout);
    QWidget *inner = profileCard->child();
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new Avatar(Rules::initials(profile), inner), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *name = heading(Rules::displayName(profile), inner, 21);
    name->setObjectName(QStringLiteral("native-account-name"));
    names->addWidget(name);
    names->addWidget(muted(profile.email, inner));
    row->addLayout(names, 1);
    if (profile.editable) {
        auto *edit = new CVIconButton(QStringLiteral("edit"), QStringLiteral("Edit profile"),
                                      QSize(36, 36), 20, inner);
        edit->setObjectName(QStringLiteral("native-account-edit-profile"));
        edit->setColour(CV::ink(inner));
        // Buttons made with button() lose their action while busy; icon buttons and rows are
        // connected by signal and are disabled here instead.
        edit->setEnabled(!m_busy);
        connect(edit, &QAbstractButton::clicked, this,
                [self] { [[maybe_unused]] QCoro::Task<> editing = _editProfile(self); });
        row->addWidget(edit, 0, Qt::AlignTop);
    }
    profileLayout->addLayout(row);
    profileLayout->addWidget(
        nativeAccountFact(QStringLiteral("Username"), profile.username, inner));
    profileLayout->addWidget(nativeAccountFact(
        QStringLiteral("Phone number"),
        profile.phoneNumber.isEmpty() ? QStringLiteral("Not provided") : profile.phoneNumber,
        inner));
    profileLayout->addWidget(
        nativeAccountFact(QStringLiteral("Timezone"), profile.timezone, inner));
    layout->addWidget(profileCard);

    QVBoxLayout *listLayout = nullptr;
    CVCard *listCard = card(overview, listLayout);
    listCard->setPadding({8, 8, 8, 8});
    listLayout->setSpacing(0);
    QWidget *list = listCard->child();
    const QColor sectionIcon = CV::glassIsRenderable(list) ? QColor(Qt::white) : CV::brandAccent();
    for (const NativeAccountSection section : data.sections) {
        // The profile is this very page, and deletion has its own button further down, which
        // depends on data.deletion.available and not on the section list.
        if (section == NativeAccountSection::profile
            || section == NativeAccountSection::deleteAccount)
            continue;
        auto *entry = new AccountRow(Rules::icon(section), sectionIcon, Rules::title(section),
                                     QStringLiteral("chevron_right"), list);
        entry->setObjectName(QStringLiteral("native-account-section-") + Rules::name(section));
        connect(entry, &QAbstractButton::clicked, this, [this, section] { _show(section); });
        listLayout->addWidget(entry);
    }
    if (m_inputs.trainingSite) {
        auto *training = new AccountRow(QStringLiteral("school"), CV::accent(list),
                                        QStringLiteral("Training videos"),
                                        QStringLiteral("open_in_new"), list);
        training->setObjectName(QStringLiteral("native-account-training"));
        training->setEnabled(!m_busy);
        connect(training, &QAbstractButton::clicked, this,
                [this, self] { _action([self] { return _openTraining(self); }); });
        listLayout->addWidget(training);
    }
    if (const std::optional<QUrl> policy = m_inputs.privacyPolicyUrl) {
        auto *privacy
            = new AccountRow(QStringLiteral("privacy_tip"), CV::accent(list),
                             QStringLiteral("Privacy policy"), QStringLiteral("open_in_new"), list);
        privacy->setObjectName(QStringLiteral("native-account-privacy-policy"));
        privacy->setEnabled(!m_busy);
        connect(privacy, &QAbstractButton::clicked, this,
                [this, url = *policy] { _action([url] { return _openPrivacyPolicy(url); }); });
        listLayout->addWidget(privacy);
    }
    // A card without rows has to be deleted and not merely left out of the layout, because it is
    // already a child of the overview.
    if (listLayout->count() > 0)
        layout->addWidget(listCard);
    else
        delete listCard;

    if (data.deletion.available) {
        auto *remove = button(
            QStringLiteral("Delete account"), QStringLiteral("delete"),
            [this] { _show(NativeAccountSection::deleteAccount); }, overview, true);
        remove->setObjectName(QStringLiteral("native-account-section-deleteAccount"));
        remove->setColour(kNativeAccountDanger);
        layout->addWidget(remove, 0, Qt::AlignLeft);
    }
    return overview;
}

// Shows the password card and one entry for each sign-in provider. The password and disconnect
// buttons open a dialog first, while connecting goes straight to a link.
QWidget *NativeAccountScreen::_security(const NativeAccountData &data, QWidget *parent)
{
    auto *security = new QWidget(parent);
    QVBoxLayout *layout = column(security, 14);
    const QPointer<NativeAccountScreen> self(this);
    // Evaluated while the body is built and not at the press, which is why each change of m_busy
    // must be followed by a rebuild.
    const auto whenIdle = [this](std::function<void()> action) {
        return m_busy ? std::function<void()>() : std::move(action);
    };

    QVBoxLayout *passwordLayout = nullptr;
    CVCard *passwordCard = card(security, passwordLayout);
    QWidget *inner = passwordCard->child();
    passwordLayout->addWidget(heading(QStringLiteral("Password"), inner));
    // When connectedSignIn has a text for the providers, that text takes the place of the password
    // buttons.
    if (const std::optional<QString> connected = Rules::connectedSignIn(data.providers)) {
        passwordLayout->addWidget(CV::body(inner).label(*connected, inner));
    } else {
        passwordLayout->addWidget(CV::body(inner).label(
            QStringLiteral("Choose a new password for your account."), inner));
        const auto change = [self] { [[maybe_unused]] QCoro::Task<> changing = _password(self); };
        CVButton *changeButton = button(QStringLiteral("Change password"),
                                        QStringLiteral("lock_reset"), whenIdle(change), inner);
        changeButton->setObjectName(QStringLiteral("native-account-change-password"));
        CVButton *reset
            = button(QStringLiteral("Reset password"), {}, whenIdle(change), inner, true);
        passwordLayout->addWidget(wrapRow({changeButton, reset}, inner));
    }
    layout->addWidget(passwordCard);

    QVBoxLayout *providersLayout = nullptr;
    CVCard *providersCard = card(security, providersLayout);
    inner = providersCard->child();
    providersLayout->addWidget(heading(QStringLiteral("Connected accounts"), inner));
    for (const NativeAccountProvider &provider : data.providers) {
        auto *row = new QHBoxLayout;
        row->addWidget(strong(provider.label, inner), 1);
        row->addWidget(muted(provider.connected ? QStringLiteral("Connected")
                                                : QStringLiteral("Not connected"),
                             inner));
        providersLayout->addLayout(row);
        QList<QWidget *> actions;
        if (provider.canDisconnect) {
            // The provider is copied into the handler: the loop's reference points into m_data,
            // which a later _store or _load replaces.
            CVButton *disconnect = button(
                QStringLiteral("Disconnect ") + provider.label, {}, whenIdle([self, provider] {
                    [[maybe_unused]] QCoro::Task<> asking = _disconnect(self, provider);
                }),
                inner, true);
            disconnect->setObjectName(QStringLiteral("native-account-disconnect-") + provider.key);
            actions.append(disconnect);
        }
        if (provider.canConnect) {
            // A path without a host: the key "abc" gives "/connect-abc/". It goes to onOpenLink,
            // the same handler that receives the links of the HTML sections.
            const QUrl link(QStringLiteral("/connect-") + provider.key + QLatin1Char('/'));
            CVButton *connect
                = button(QStringLiteral("Connect ") + provider.label, {}, whenIdle([this, link] {
                             _action([this, link] { return m_inputs.onOpenLink(link); });
                         }),
                         inner, true);
            connect->setObjectName(QStringLiteral("native-account-connect-") + provider.key);
            actions.append(connect);
        }
        // A provider that can be neither connected nor disconnected gets no button row, only its
        // status.
        if (!actions.isEmpty())
            providersLayout->addWidget(wrapRow(actions, inner));
        providersLayout->addSpacing(6);
    }
    layout->addWidget(providersCard);
    return security;
}

// Describes the device the app runs on, from the enrollment in the inputs and not from the
// account's device list. An absent notifier and one with an empty value are treated alike: the
// name falls back to "Device alerts", and deviceAlertStatus words the rest.
QWidget *NativeAccountScreen::_thisDevice(QWidget *parent)
{
    const std::optional<DeviceAlertEnrollment> enrollment
        = m_inputs.deviceAlertEnrollment ? m_inputs.deviceAlertEnrollment->value() : std::nullopt;
    const QPointer<NativeAccountScreen> self(this);
    QVBoxLayout *layout = nullptr;
    CVCard *device = card(parent, layout);
    device->setObjectName(QStringLiteral("native-account-this-device"));
    QWidget *inner = device->child();
    layout->addWidget(heading(QStringLiteral("This device"), inner));
    layout->addWidget(
        strong(enrollment ? enrollment->deviceName() : QStringLiteral("Device alerts"), inner));
    QLabel *status
        = muted(Rules::deviceAlertStatus(enrollment, m_inputs.deviceAlertsUnavailable), inner);
    status->setObjectName(QStringLiteral("native-account-device-status"));
    layout->addWidget(status);
    CVButton *setUp = button(
        QStringLiteral("Device alerts"), QStringLiteral("notifications"),
        m_busy ? std::function<void()>()
               : [this, self] { _action([self] { return _setUpDeviceAlerts(self); }); },
        inner);
    setUp->setObjectName(QStringLiteral("native-account-device-alerts"));
    // Needs an idle screen as well as an enrollment that canTestPush accepts. Otherwise the button
    // stays in its place with an empty action.
    const bool testable = !m_busy && Rules::canTestPush(enrollment);
    CVButton *test = button(QStringLiteral("Test notification"), QStringLiteral("send"),
                            testable ? std::function<void()>(
                                [this, self] { _action([self] { return _testPush(self); }); })
                                     : std::function<void()>(),
                            inner, true);
    test->setObjectName(QStringLiteral("native-account-test-push"));
    layout->addWidget(wrapRow({setUp, test}, inner));
    return device;
}

// Puts this device first, then the explanation of SMS as backup, then a card for each registered
// device. The first card follows the enrollment notifier, the others change only with the account
// data.
QWidget *NativeAccountScreen::_devices(const NativeAccountData &data, QWidget *parent)
{
    auto *devices = new QWidget(parent);
    QVBoxLayout *layout = column(devices, 14);
    layout->addWidget(_thisDevice(devices));

    QVBoxLayout *smsLayout = nullptr;
    CVCard *sms = card(devices, smsLayout);
    QWidget *inner = sms->child();
    smsLayout->addWidget(heading(QStringLiteral("SMS is your backup"), inner));
    smsLayout->addWidget(CV::body(inner).label(
        QStringLiteral("Once device alerts are enabled, asset alerts previously sent by SMS use "
                       "push notifications first. SMS is the backup if push is not set up or "
                       "allowed on any of your devices, or no push service accepts the alert."),
        inner));
    smsLayout->addWidget(CV::body(inner).label(
        QStringLiteral("Once a push service accepts an alert for any enabled device, SMS is not "
                       "also sent, even if that device is offline or the alert has not been "
                       "opened. Other email and SMS notifications continue as configured."),
        inner));
    layout->addWidget(sms);

    // Replaces the device cards by a single note; the cards above are shown in either case.
    if (data.devices.isEmpty()) {
        QVBoxLayout *noneLayout = nullptr;
        CVCard *none = card(devices, noneLayout);
        noneLayout->addWidget(
            CV::body(none->child())
                .label(QStringLiteral("No app devices are registered yet."), none->child()));
        layout->addWidget(none);
        return devices;
    }
    for (const NativeAccountDevice &device : data.devices)
        layout->addWidget(_deviceCard(device, devices));
    return devices;
}

// Builds the card for one registered device. Optional parts are left out when empty, and the ids
// in the object names keep the cards and their buttons apart.
QWidget *NativeAccountScreen::_deviceCard(const NativeAccountDevice &device, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    CVCard *made = card(parent, layout);
    made->setObjectName(QStringLiteral("native-account-device-") + device.id);
    QWidget *inner = made->child();
    layout->addWidget(strong(device.name, inner));
    CVTextStyle statusStyle = CV::body(inner);
    statusStyle.colour = CV::glassIsRenderable(inner) ? QColor(Qt::white) : CV::brandAccent();
    layout->addWidget(statusStyle.label(device.status, inner));
    if (!device.subtitle.isEmpty())
        layout->addWidget(muted(device.subtitle, inner));
    for (const NativeAccountDetail &fact : device.facts)
        layout->addWidget(nativeAccountFact(fact.label, fact.value, inner));
    if (device.details)
        layout->addWidget(CV::body(inner).label(*device.details, inner));
    // A read-only device shows its facts and gets no buttons, whatever its other fields say.
    if (device.readOnly)
        return made;
    const QPointer<NativeAccountScreen> self(this);
    // Makes the handler for one named action, empty while busy. The device is copied because the
    // reference points into m_data, which may be replaced while the handler or its question is
    // still in use.
    const auto act = [this, self, device](const QString &action) {
        return m_busy ? std::function<void()>() : [self, device, action] {
            [[maybe_unused]] QCoro::Task<> acting = _deviceAction(self, device, action);
        };
    };
    QList<QWidget *> actions;
    if (const std::optional<QString> alert = device.alertAction) {
        // Only the label depends on this test. A value other than "enable" is labelled "Disable
        // alerts", while the value itself is handed on unchanged.
        const bool enable = *alert == QStringLiteral("enable");
        CVButton *toggle
            = button(enable ? QStringLiteral("Enable alerts") : QStringLiteral("Disable alerts"),
                     {}, act(*alert), inner, true);
        toggle->setObjectName(QStringLiteral("native-account-device-alert-") + device.id);
        actions.append(toggle);
    }
    if (device.canRemove) {
        CVButton *remove = button(QStringLiteral("Remove push registration"), {},
                                  act(QStringLiteral("remove")), inner, true);
        remove->setObjectName(QStringLiteral("native-account-device-remove-") + device.id);
        actions.append(remove);
    }
    if (!actions.isEmpty())
        layout->addWidget(wrapRow(actions, inner));
    return made;
}

// Only explains and leads on: nothing is deleted by this page itself, as its button opens the
// delete dialog through _delete.
QWidget *NativeAccountScreen::_deletion(QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    CVCard *deletion = card(parent, layout);
    QWidget *inner = deletion->child();
    layout->addWidget(new CVIconView(QStringLiteral("delete"), kNativeAccountDanger, 48, inner));
    layout->addWidget(heading(QStringLiteral("Delete your account"), inner));
    layout->addWidget(CV::body(inner).label(
        QStringLiteral("Deleting your account permanently removes your ability to sign in. Your "
                       "account cannot be restored."),
        inner));
    layout->addWidget(CV::body(inner).label(
        QStringLiteral("Safety and compliance records stay with your organisation. Review the "
                       "complete details before you confirm."),
        inner));
    const QPointer<NativeAccountScreen> self(this);
    CVButton *remove = button(
        QStringLiteral("Delete my account"), QStringLiteral("delete"),
        m_busy ? std::function<void()>()
               : [self] { [[maybe_unused]] QCoro::Task<> deleting = _delete(self); },
        inner);
    remove->setObjectName(QStringLiteral("native-account-delete"));
    remove->setColour(kNativeAccountDanger);
    layout->addWidget(remove, 0, Qt::AlignLeft);
    return deletion;
}

// Asks a yes or no question over the page. `self` is used before the wait without a test, so
// callers check it first. The question does not set m_busy; that begins when the caller goes on to
// _action.
QCoro::Task<bool> NativeAccountScreen::_confirm(QPointer<NativeAccountScreen> self, QString title,
                                                QString message, QString confirmLabel)
{
    CVConfirmation question;
    question.title = std::move(title);
    question.message = std::move(message);
    question.confirmLabel = std::move(confirmLabel);
    question.confirmKey = QStringLiteral("native-account-confirm");
    QCoro::Task<bool> asked = showCVConfirmDialog(self->m_page, question);
    const bool confirmed = co_await std::move(asked);
    // A yes counts only if the screen still exists, so true also tells the caller that `self` was
    // alive at this point.
    co_return confirmed &&self;
}

// Gives the editor the api and a copy of the current data, so a reload during the edit does not
// change what the editor was handed. Whether the dialog may open at all is decided in _keepEdited.
QCoro::Task<> NativeAccountScreen::_editProfile(QPointer<NativeAccountScreen> self)
{
    if (!self || !self->m_data)
        co_return;
    std::function<QCoro::Task<std::optional<NativeAccountData>>()> edit
        = [page = self->m_page, api = self->m_inputs.api, data = *self->m_data] {
              return showNativeAccountProfileEditor(page, api, data);
          };
    QCoro::Task<> kept = _keepEdited(self, std::move(edit), QStringLiteral("Profile saved."));
    co_await std::move(kept);
}

// Works like _editProfile but needs no account data, so a living screen is the only condition
// tested here.
QCoro::Task<> NativeAccountScreen::_password(QPointer<NativeAccountScreen> self)
{
    if (!self)
        co_return;
    std::function<QCoro::Task<std::optional<NativeAccountData>>()> edit
        = [page = self->m_page, api = self->m_inputs.api] {
              return showNativeAccountPasswordEditor(page, api);
          };
    QCoro::Task<> kept = _keepEdited(self, std::move(edit), QStringLiteral("Password changed."));
    co_await std::move(kept);
}

// Runs an editor dialog and keeps what it returns. `edit` is called only after the guards, so at
// most one guarded dialog is open and none opens during an action. An empty result leaves the data
// as it is and shows no message; otherwise the data is stored and `done` is shown.
QCoro::Task<> NativeAccountScreen::_keepEdited(
    QPointer<NativeAccountScreen> self,
    std::function<QCoro::Task<std::optional<NativeAccountData>>()> edit, QString done)
{
    if (!self || self->m_busy || self->m_dialogOpen)
        co_return;
    self->m_dialogOpen = true;
    std::optional<NativeAccountData> saved = co_await edit();
    if (!self)
        co_return;
    // Reset before the result is looked at, so that a cancelled dialog also makes way for the next
    // one.
    self->m_dialogOpen = false;
    if (!saved)
        co_return;
    self->_store(std::move(*saved));
    self->_snack(done);
}

// Shares m_dialogOpen with the editors, so deletion cannot be opened on top of an edit. It does
// not use _action: the dialog receives the api and beforeDelete and returns only the outcome.
QCoro::Task<> NativeAccountScreen::_delete(QPointer<NativeAccountScreen> self)
{
    if (!self || !self->m_data || self->m_busy || self->m_dialogOpen)
        co_return;
    self->m_dialogOpen = true;
    const std::optional<bool> deleted = co_await showNativeAccountDeleteDialog(
        self->m_page, self->m_inputs.api, self->m_data->deletion, self->m_inputs.beforeDelete);
    if (!self)
        co_return;
    self->m_dialogOpen = false;
    // An empty result and false both end here; only an explicit true goes on to the handler.
    if (deleted != true)
        co_return;
    // Copied out of m_inputs, because the handler may remove the screen while it runs. Nothing of
    // the screen is touched after the call.
    const std::function<QCoro::Task<>()> onDeleted = self->m_inputs.onAccountDeleted;
    co_await onDeleted();
}

// Asks before anything is sent, and takes the provider by value since the account data can change
// while the question is open. Only the request after the answer runs as an action.
QCoro::Task<> NativeAccountScreen::_disconnect(QPointer<NativeAccountScreen> self,
                                               NativeAccountProvider provider)
{
    if (!self || self->m_busy)
        co_return;
    const bool confirmed = co_await _confirm(
        self, QStringLiteral("Disconnect ") + provider.label + QLatin1Char('?'),
        QStringLiteral("Disconnect this sign-in method from your account. Set a password "
                       "afterwards if it is your only connected sign-in method."),
        QStringLiteral("Disconnect"));
    if (!confirmed || !self)
        co_return;
    self->_action([self, key = provider.key] { return _disconnectNow(self, key); });
}

// Called by _runAction while the screen is known to exist, so `self` needs no test before the
// wait. A failed request throws past _store, leaving the old data in place, and _runAction shows
// the message.
QCoro::Task<> NativeAccountScreen::_disconnectNow(QPointer<NativeAccountScreen> self, QString key)
{
    const std::shared_ptr<NativeAccountApi> api = self->m_inputs.api;
    NativeAccountData data = co_await api->disconnectProvider(std::move(key));
    if (self)
        self->_store(std::move(data));
}

// Removal is confirmed first because it takes effect on the device's push alerts; the other
// actions, such as "enable", start at once.
QCoro::Task<> NativeAccountScreen::_deviceAction(QPointer<NativeAccountScreen> self,
                                                 NativeAccountDevice device, QString action)
{
    if (!self || self->m_busy)
        co_return;
    if (action == QStringLiteral("remove")) {
        const bool confirmed = co_await _confirm(
            self, QStringLiteral("Remove push registration?"),
            QStringLiteral("This stops push alerts for ") + device.name
                + QStringLiteral(". Its sign-in history is kept and the device stays signed in."),
            QStringLiteral("Remove"));
        if (!confirmed || !self)
            co_return;
    }
    self->_action([self, id = device.id, action] { return _deviceActionNow(self, id, action); });
}

// Sends the action, stores the returned account and then tells the app through onDevicesChanged.
// The order means that the page already shows the new state while that handler runs, and the
// message comes last.
QCoro::Task<> NativeAccountScreen::_deviceActionNow(QPointer<NativeAccountScreen> self, QString id,
                                                    QString action)
{
    const std::shared_ptr<NativeAccountApi> api = self->m_inputs.api;
    NativeAccountData data = co_await api->deviceAction(std::move(id), std::move(action));
    if (!self)
        co_return;
    // Read before the data is moved into _store, after which `data` must not be used. The last
    // message of the answer wins; the fixed text serves when there is none.
    const QString message
        = data.messages.isEmpty() ? QStringLiteral("Device alerts updated.") : data.messages.last();
    self->_store(std::move(data));
    const std::function<QCoro::Task<>()> changed = self->m_inputs.onDevicesChanged;
    co_await changed();
    // The handler was a second wait, so the screen has to be tested again.
    if (self)
        self->_snack(message);
}

QCoro::Task<> NativeAccountScreen::_openPrivacyPolicy(QUrl url)
{
    UrlLauncher *launcher = urlLauncher();
    if (!launcher || !launcher->launch(url))
        throw NativeAccountException(
            QStringLiteral("Could not open the privacy policy. Please try again."));
    // Makes the function a coroutine although it never waits. The exception above is therefore
    // kept in the task and comes out at the co_await in _runAction, where it becomes a message.
    co_return;
}

// Prefers the link obtained from the api and falls back to the plain training site when the api
// returns none. An exception from the api does not lead to the fallback but ends the action with a
// message.
QCoro::Task<> NativeAccountScreen::_openTraining(QPointer<NativeAccountScreen> self)
{
    const std::shared_ptr<NativeAccountApi> api = self->m_inputs.api;
    // Read before the wait, as m_inputs goes away with the screen.
    const QUrl fallback = self->m_inputs.trainingSite.value_or(QUrl());
    const std::optional<QUrl> signed_ = co_await api->trainingLink();
    if (!self)
        co_return;
    // Launching is tried only if the screen still exists, so leaving it during the request opens
    // nothing.
    if (!launchTrainingVideos(urlLauncher(), signed_.value_or(fallback)))
        throw NativeAccountException(
            QStringLiteral("Could not open the training videos. Please try again."));
}

// Reloads the account after the setup, within the same action, so the screen stays busy until the
// device list has been fetched again. A failed reload does not throw: _load puts it into m_error.
QCoro::Task<> NativeAccountScreen::_setUpDeviceAlerts(QPointer<NativeAccountScreen> self)
{
    const std::function<QCoro::Task<>()> setUp = self->m_inputs.onSetUpDeviceAlerts;
    co_await setUp();
    if (self)
        co_await _load(self);
}

// The handler supplies the text to show. If it throws instead, _runAction shows the failure, so
// one of the two messages appears as long as the screen exists.
QCoro::Task<> NativeAccountScreen::_testPush(QPointer<NativeAccountScreen> self)
{
    const std::function<QCoro::Task<QString>()> test = self->m_inputs.onTestPush;
    const QString message = co_await test();
    if (self)
        self->_snack(message);
}
