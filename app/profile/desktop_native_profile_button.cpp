/*
 * Paints the account button and runs its drop-down menu from click to action. A click starts
 * _openMenu(), which turns the current inputs into an options snapshot, has
 * showDesktopNativeProfileMenu() push a popup route on the Navigator, and suspends until that
 * route is popped. A clicked row reports its action to the route, which fades out and pops the
 * action as an int; the int is turned back into the enum, and run() calls the matching callback.
 * The button can be destroyed during beforeOpen or the wait, so _openMenu() holds it in a QPointer
 * and checks that before touching members again.
 */
#include "app/profile/desktop_native_profile_button.h"

#include "app/profile/desktop_native_profile_menu_placement.h"
#include "app/profile/profile_preference_picker.h"
#include "app/profile/profile_theme_surface.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>

namespace {

constexpr int kOpenMs = 140;
constexpr int kCloseMs = 90;
constexpr int kRowHeight = 40;
const QString kCardKey = QStringLiteral("workspace-native-account-menu");

// One row of the card: an icon and a label, or for a selector an icon and
// a framed field with the current value and an up-down chevron.
class MenuRow : public QAbstractButton
{
public:
    // The semantic prefix is used by selector rows alone, whose label is a current value and says
    // little by itself: the theme row is announced as "Theme: Dark", a plain row just as "Help".
    MenuRow(const QString &rowKey, QString icon, QString label, bool selector,
            const QString &semanticPrefix, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(std::move(icon))
        , m_label(std::move(label))
        , m_selector(selector)
    {
        setObjectName(rowKey);
        setText(m_label);
        setAccessibleName(selector ? semanticPrefix + QStringLiteral(": ") + m_label : m_label);
        setCursor(Qt::PointingHandCursor);
        // A plain row is 40 high and a selector 44. The selector's frame is inset 6 above and
        // below, which leaves a field 32 high.
        setFixedHeight(kRowHeight + (selector ? 4 : 0));
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() reads
        // underMouse(), so without it the tint could stay stale.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = CV::ink(this);
        const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::faded(ink, isDown() ? 0.12 : 0.07));
            painter.drawRoundedRect(box, 8, 8);
        }
        paintCVIcon(painter, QRectF(box.left() + 6, 0, 24, height()), m_icon, CV::muted(this), 20);
        QFont font = this->font();
        font.setPixelSize(13);
        painter.setFont(font);
        // In a row 320 wide the box runs from 6 to 314 and the text from 46 to 308.
        QRectF text(box.left() + 40, 0, box.width() - 46, height());
        if (m_selector) {
            // In the same row 320 wide the field runs from 46 to 304, and the label inside it from
            // 56 to 276, which keeps it clear of the chevron.
            const QRectF field = QRectF(text.left(), 6, text.width() - 4, height() - 12);
            painter.setPen(QPen(CV::border(this), 1));
            painter.setBrush(CV::field(this));
            painter.drawRoundedRect(field, 6, 6);
            paintCVIcon(painter, QRectF(field.right() - 24, field.top(), 20, field.height()),
                        QStringLiteral("unfold_more"), CV::muted(this), 18);
            text = field.adjusted(10, 0, -28, 0);
        }
        painter.setPen(ink);
        // The metrics come from the 13 pixel font set on the painter, not from the widget's own
        // font, so that the label is cut at the width it is really drawn with.
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QFontMetrics(font).elidedText(m_label, Qt::ElideRight, int(text.width())));
    }

private:
    QString m_icon;
    QString m_label;
    bool m_selector;
};

// Nine pixels high with a one pixel line at 4, so the gap above and below the line is equal.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(12, 4, width() - 24, 1), CV::border(this));
    }
};

// Light leaves the switch and shares the final return, which also covers a value outside the
// enumerators. With no default case, a compiler can warn when a new theme is not handled here.
QString themeRowLabel(CVTheme theme)
{
    switch (theme) {
    case CVTheme::dark:
        return QStringLiteral("Dark");
    case CVTheme::glass:
        return QStringLiteral("Glass");
    case CVTheme::light:
        break;
    }
    return QStringLiteral("Light");
}

} // namespace

// The card inside the menu route: the rows of the options, top to bottom,
// blocks divided by thin lines. A row's tap reports its action.
class DesktopNativeProfileMenuCard : public ProfileThemeSurface
{
public:
    // The options are read during construction and not kept by the card; a change to them needs a
    // new card. m_column must exist before build() runs, because all rows go into it.
    DesktopNativeProfileMenuCard(const DesktopNativeProfileMenuOptions &options,
                                 std::function<void(DesktopNativeProfileAction)> choose)
        : ProfileThemeSurface(options.theme, 12)
        , m_choose(std::move(choose))
    {
        setObjectName(kCardKey);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 6, 0, 6);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *body = new QWidget;
        m_column = new QVBoxLayout(body);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        build(options);
        scroll->setWidget(body);
        // Has to come after setWidget(), which switches the background fill of its widget on.
        // Filled, the body would cover the surface the card paints.
        body->setAutoFillBackground(false);
        outer->addWidget(scroll);
        m_body = body;
    }

    // The content's natural height plus the outer margins of 6 above and 6 below. With just the
    // theme, Profile and Help rows and their two dividers this is 44 + 9 + 40 + 9 + 40 + 12 = 154.
    // The route passes it to cardRect(), which caps it; the scroll area then takes up the
    // difference.
    int wantedHeight() const { return m_body->sizeHint().height() + 12; }

private:
    void menuRow(const QString &rowKey, const QString &icon, const QString &label,
                 DesktopNativeProfileAction action)
    {
        addRow(new MenuRow(rowKey, icon, label, false, {}, this), action);
    }

    void selectorRow(const QString &rowKey, const QString &icon, const QString &label,
                     DesktopNativeProfileAction action, const QString &semanticPrefix)
    {
        addRow(new MenuRow(rowKey, icon, label, true, semanticPrefix, this), action);
    }

    // The row is created as a child of the card, and addWidget() moves it under the scrolled body,
    // which owns it from then on. A click does not close anything here: it hands the action to
    // m_choose, and the route decides.
    void addRow(MenuRow *row, DesktopNativeProfileAction action)
    {
        m_column->addWidget(row);
        QObject::connect(row, &QAbstractButton::clicked, this, [this, action] {
            if (m_choose)
                m_choose(action);
        });
    }

    void divider() { m_column->addWidget(new Divider(this)); }

    // Runs once, from the constructor. The theme, Profile and Help rows do not depend on an
    // option, so the two fixed dividers have a row on both sides whatever else is hidden. The
    // Logout divider belongs to an optional row and is added together with it.
    void build(const DesktopNativeProfileMenuOptions &options)
    {
        using Action = DesktopNativeProfileAction;
        // In this form the button shows its icon without the name, so the card carries the name
        // instead.
        if (options.compact) {
            auto *name = CV::heading(this).label(options.accountName, this);
            name->setObjectName(QStringLiteral("desktop-profile-name"));
            name->setWordWrap(false);
            name->setContentsMargins(18, 6, 18, 6);
            m_column->addWidget(name);
            divider();
        }
        if (options.showClient) {
            // A label of blanks counts as no client chosen, and the row then invites a choice.
            const QString label = options.clientLabel.trimmed().isEmpty()
                ? QStringLiteral("Select client")
                : options.clientLabel.trimmed();
            selectorRow(QStringLiteral("desktop-profile-client"), QStringLiteral("business"), label,
                        Action::client, QStringLiteral("Client"));
        }
        selectorRow(QStringLiteral("desktop-profile-theme"), QStringLiteral("palette"),
                    themeRowLabel(options.theme), Action::theme, QStringLiteral("Theme"));
        divider();
        menuRow(QStringLiteral("desktop-profile-account"), QStringLiteral("person"),
                QStringLiteral("Profile"), Action::profile);
        if (options.showUsersPermissions)
            menuRow(QStringLiteral("desktop-profile-users"), QStringLiteral("group"),
                    QStringLiteral("Users & permissions"), Action::usersPermissions);
        if (options.showSystemSettings)
            menuRow(QStringLiteral("desktop-profile-settings"), QStringLiteral("settings"),
                    QStringLiteral("System settings"), Action::systemSettings);
        divider();
        menuRow(QStringLiteral("desktop-profile-help"), QStringLiteral("help_outline"),
                QStringLiteral("Help"), Action::help);
        if (options.showTrainingVideos)
            menuRow(QStringLiteral("desktop-profile-training"), QStringLiteral("school"),
                    QStringLiteral("Training videos"), Action::trainingVideos);
        if (options.showSendFeedback)
            menuRow(QStringLiteral("desktop-profile-feedback"),
                    QStringLiteral("chat_bubble_outline"), QStringLiteral("Send Feedback"),
                    Action::sendFeedback);
        if (options.showLogout) {
            divider();
            menuRow(QStringLiteral("desktop-profile-logout"), QStringLiteral("logout"),
                    QStringLiteral("Logout"), Action::logout);
        }
    }

    std::function<void(DesktopNativeProfileAction)> m_choose;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};

// A transparent barrier over the window with the card under the button: it
// fades in while sliding down from 2 % of its height above its place, and
// fades out before it closes with the chosen row.
class DesktopNativeProfileMenuRoute : public PopupRoute
{
public:
    // The card becomes a child of the route, so the callback's captured pointer to the route stays
    // valid for as long as a row can be clicked. The opening animation starts at once, and each of
    // its values goes through place().
    explicit DesktopNativeProfileMenuRoute(DesktopNativeProfileMenuOptions options)
        : PopupRoute(QStringLiteral("desktop-native-profile-menu"))
        , m_options(std::move(options))
    {
        setBarrierColor(Qt::transparent);
        setAccessibleName(QStringLiteral("Close profile menu"));
        m_card = new DesktopNativeProfileMenuCard(
            m_options, [this](DesktopNativeProfileAction action) { close(action); });
        m_card->setParent(this);
        // The card takes ownership of the effect in setGraphicsEffect(), so m_opacity is usable
        // while the card lives. It fades the card with all its rows; the shadow is painted by the
        // route and has to follow the opacity by itself.
        m_opacity = new QGraphicsOpacityEffect(m_card);
        m_card->setGraphicsEffect(m_opacity);
        m_animation.setDuration(kOpenMs);
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &) { place(); });
        m_animation.start();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PopupRoute::resizeEvent(event);
        place();
    }

    // Dark and light cards are raised: a soft shadow under the card.
    void paintEvent(QPaintEvent *event) override
    {
        PopupRoute::paintEvent(event);
        if (m_options.theme == CVTheme::glass || !m_card)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF card = QRectF(m_card->geometry());
        const qreal strength = m_opacity->opacity();
        // Eight rounded rectangles lie on top of each other, each one pixel larger on all sides
        // and all shifted 3 down, so the last reaches 5 above the card and 11 below. At full
        // opacity each has alpha 5 of 255; where all eight overlap that adds up to about 15
        // percent black, thinning to a single layer at the outer edge.
        for (int step = 1; step <= 8; ++step) {
            painter.setBrush(QColor(0, 0, 0, int(5 * strength)));
            painter.drawRoundedRect(card.adjusted(-step, -step + 3, step, step + 3), 12 + step,
                                    12 + step);
        }
    }

private:
    // Runs on each animation value and on each resize, so a resize halfway through keeps the phase
    // of the fade. The window size is read anew, while the anchor stays as measured at opening.
    void place()
    {
        const DesktopNativeProfileMenuPlacement placement
            = DesktopNativeProfileMenuPlacement::compute(size(), m_options.anchor);
        QRectF card = placement.cardRect(width(), m_card->wantedHeight());
        const qreal progress = m_animation.currentValue().toReal();
        // A card 400 high starts 8 above its place, is 4 above it at progress 0.5 and exactly in
        // place at 1. Closing runs the progress backwards and so lifts the card again.
        card.translate(0, -(1 - progress) * 0.02 * card.height());
        m_card->setGeometry(card.toRect());
        m_opacity->setOpacity(progress);
        // The shadow lies outside the card, in the route's own painting, and must be redrawn when
        // the card moves or fades.
        update();
    }

    void close(DesktopNativeProfileAction action)
    {
        // The rows still take clicks during the fade. The first choice wins, and later ones are
        // dropped.
        if (m_closing)
            return;
        m_closing = true;
        // The opening may still be running, and start() does nothing on a running animation;
        // stopping first makes the closing begin at time zero.
        m_animation.stop();
        m_animation.setDuration(kCloseMs);
        m_animation.setStartValue(1.0);
        m_animation.setEndValue(0.0);
        m_animation.setEasingCurve(QEasingCurve::InCubic);
        QPointer<DesktopNativeProfileMenuRoute> self(this);
        // Connected here and not in the constructor, because the end of the opening animation
        // emits finished as well and must not pop the route.
        QObject::connect(&m_animation, &QVariantAnimation::finished, this, [self, action] {
            // The route can be dismissed in another way during the 90 ms fade. pop() is a call on
            // the navigator and not on this route, so it is made just when this route is still the
            // current one. The action travels as an int, for example 8 for logout.
            if (self && self->isCurrent())
                self->navigator()->pop(int(action));
        });
        m_animation.start();
    }

    DesktopNativeProfileMenuOptions m_options;
    DesktopNativeProfileMenuCard *m_card = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QVariantAnimation m_animation;
    bool m_closing = false;
};

DesktopNativeProfileButton::DesktopNativeProfileButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("workspace-native-account"));
    setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // The returned task is dropped on purpose: a QCoro task starts running at the call and goes on
    // without its Task object.
    connect(this, &QAbstractButton::clicked, this, [this] { _openMenu(); });
    present();
}

// An open menu keeps the rows it was built with, but run() reads the inputs after the choice, so
// callbacks replaced in the meantime are the ones that get called.
void DesktopNativeProfileButton::setInputs(DesktopNativeProfileButtonInputs inputs)
{
    m_inputs = std::move(inputs);
    present();
}

QString DesktopNativeProfileButton::_resolvedName() const
{
    const QString name = m_inputs.accountName.trimmed();
    return name.isEmpty() ? QStringLiteral("Account") : name;
}

// Measured on the top-level window, not the button's parent: at 1399 the button is a 36 by 36
// icon, at 1400 it is 120 by 36.
bool DesktopNativeProfileButton::compact() const
{
    return window()->width() < kCompactWidth;
}

namespace {

// The overlay must be an ancestor of the anchor, as mapTo() requires. An anchor that is hidden or
// has no area gives no useful position, so the fallback place is used; without an overlay it is
// computed for width 0.
QRectF anchorRectOf(const QWidget *anchor, const QWidget *overlay)
{
    if (!overlay || !anchor->isVisible() || !overlay->isVisible() || anchor->width() <= 0
        || anchor->height() <= 0)
        return DesktopNativeProfileMenuPlacement::fallbackAnchor(overlay ? overlay->width() : 0);
    return QRectF(anchor->mapTo(overlay, QPoint(0, 0)), QSizeF(anchor->size()));
}

} // namespace

QRectF DesktopNativeProfileButton::_anchorRect(const QWidget *overlay) const
{
    return anchorRectOf(this, overlay);
}

// Brings everything derived from the inputs and the window width up to date. Setting a fixed size
// equal to the present one starts no new layout pass, so event() can call this again on a layout
// request without a loop.
void DesktopNativeProfileButton::present()
{
    const QString name = _resolvedName();
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(compact() ? kHeight : kWideWidth, kHeight);
    update();
}

bool DesktopNativeProfileButton::event(QEvent *event)
{
    // The window's width decides the form.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange
        || event->type() == QEvent::LayoutRequest)
        present();
    return QAbstractButton::event(event);
}

void DesktopNativeProfileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    // The open tint goes before the pressed one, so a press while the menu is open does not change
    // the look.
    if (_menuOpen) {
        painter.setBrush(CV::faded(m_inputs.accent, 0.18));
        painter.drawRoundedRect(box, 8, 8);
    } else if (isDown()) {
        painter.setBrush(CV::faded(m_inputs.foreground, 0.12));
        painter.drawRoundedRect(box, 8, 8);
    }
    paintCVIcon(painter, QRectF(0, 0, kHeight, kHeight), QStringLiteral("account_circle"),
                m_inputs.foreground, 20);
    // present() makes the compact form exactly kHeight wide, and there the icon is all there is.
    if (width() <= kHeight)
        return;
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(m_inputs.foreground);
    const qreal arrow = 16;
    // The text starts 4 pixels inside the icon's square. In the form 120 wide that is at 32, with
    // 120 - 36 + 4 - 16 = 72 pixels for the name before it is elided.
    const QRectF text(kHeight - 4, 0, width() - kHeight + 4 - arrow, height());
    painter.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        QFontMetrics(font).elidedText(_resolvedName(), Qt::ElideRight, int(text.width())));
    paintCVIcon(painter, QRectF(width() - arrow - 2, 0, arrow, height()),
                QStringLiteral("arrow_drop_down"), m_inputs.foreground, 16);
}

// Opens at most one menu at a time and does nothing when the anchor is hidden. The anchor sets the
// place of the card and must still be visible at the end for the choice to run; the inputs and the
// open state are those of this button in either case.
QCoro::Task<> DesktopNativeProfileButton::_openMenu(QPointer<QWidget> from)
{
    QPointer<QWidget> anchor = from ? from : QPointer<QWidget>(this);
    if (_menuOpen || !anchor->isVisible())
        co_return;
    QPointer<DesktopNativeProfileButton> self(this);
    if (m_inputs.beforeOpen)
        m_inputs.beforeOpen();
    // beforeOpen is outside code and may rebuild the title bar, destroying this button or the
    // anchor. Members can be touched again just after this check.
    if (!self || !anchor)
        co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    DesktopNativeProfileMenuOptions options;
    options.anchor = anchorRectOf(anchor, navigator);
    options.theme = m_inputs.theme;
    options.accountName = _resolvedName();
    options.clientLabel = m_inputs.clientLabel;
    // A client callback alone is not enough: while the clients are not known the row stays out.
    options.showClient = m_inputs.clientsKnown && bool(m_inputs.client);
    options.compact = compact();
    options.showUsersPermissions = bool(m_inputs.usersPermissions);
    options.showSystemSettings = bool(m_inputs.systemSettings);
    options.showTrainingVideos = bool(m_inputs.trainingVideos);
    options.showSendFeedback = bool(m_inputs.sendFeedback);
    options.showLogout = bool(m_inputs.logout);
    // Set before the wait: it blocks a second opening and gives the button its accent tint until
    // the route is gone.
    _menuOpen = true;
    update();
    std::optional<DesktopNativeProfileAction> chosen;
    try {
        QCoro::Task<std::optional<DesktopNativeProfileAction>> menu
            = showDesktopNativeProfileMenu(this, options);
        chosen = co_await std::move(menu);
    } catch (...) {
        // Without this reset an exception would leave the button marked as open, and later clicks
        // would be ignored. The button itself may be gone by now, hence the check.
        if (self) {
            self->_menuOpen = false;
            self->update();
        }
        throw;
    }
    if (!self)
        co_return;
    // Cleared before the action runs, so that the action finds the button closed and can open the
    // menu again.
    self->_menuOpen = false;
    self->update();
    if (chosen && anchor && anchor->isVisible())
        self->run(*chosen);
}

void DesktopNativeProfileButton::run(DesktopNativeProfileAction action) const
{
    // A copy: an action may rebuild the header, and with it these inputs.
    const DesktopNativeProfileButtonInputs inputs = m_inputs;
    // An empty callback is skipped. The theme, Profile and Help rows are shown even without one,
    // and an optional row's callback may have been removed while the menu was open.
    const auto call = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    switch (action) {
    case DesktopNativeProfileAction::client:
        call(inputs.client);
        break;
    case DesktopNativeProfileAction::theme:
        call(inputs.themeAction);
        break;
    case DesktopNativeProfileAction::profile:
        call(inputs.profile);
        break;
    case DesktopNativeProfileAction::usersPermissions:
        call(inputs.usersPermissions);
        break;
    case DesktopNativeProfileAction::systemSettings:
        call(inputs.systemSettings);
        break;
    case DesktopNativeProfileAction::help:
        call(inputs.help);
        break;
    case DesktopNativeProfileAction::trainingVideos:
        call(inputs.trainingVideos);
        break;
    case DesktopNativeProfileAction::sendFeedback:
        call(inputs.sendFeedback);
        break;
    case DesktopNativeProfileAction::logout:
        call(inputs.logout);
        break;
    }
}

QCoro::Task<std::optional<DesktopNativeProfileAction>>
showDesktopNativeProfileMenu(QWidget *context, DesktopNativeProfileMenuOptions options)
{
    Navigator *navigator = Navigator::of(context);
    // Thrown inside a coroutine, so the caller meets the exception when it awaits the task, not at
    // the call. _openMenu() looks for the Navigator first and ends quietly without one.
    if (!navigator)
        throw std::logic_error("showDesktopNativeProfileMenu: no Navigator above the context");
    QCoro::Task<QVariant> shown = navigator->push(new DesktopNativeProfileMenuRoute(options));
    const QVariant result = co_await std::move(shown);
    // A chosen row pops an int. Any other result, such as the empty one of a dismissed route,
    // means no choice.
    if (result.typeId() != QMetaType::Int)
        co_return std::nullopt;
    const int value = result.toInt();
    // The range check relies on client being the first enumerator and logout the last, now 0 to 8.
    // An action added after logout would be dropped here until this bound is changed with it.
    if (value < int(DesktopNativeProfileAction::client)
        || value > int(DesktopNativeProfileAction::logout))
        co_return std::nullopt;
    co_return DesktopNativeProfileAction(value);
}
