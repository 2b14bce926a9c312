/*
 * Builds the row of header buttons behind a thin divider and keeps it in step with one model.
 * setModel() and setNativeAccount() both end in apply(), which recomputes the visibility, enabled
 * state, label, badge and highlight of each button from the model, so no button keeps state of its
 * own that could go stale. Whether a button has a place (placedActions() and folding) is decided
 * apart from whether it works at the moment (offers()): one that is not on offer stays in its
 * place, greyed out. Clicks leave through the onAction callback.
 */
#include "app/workspace/desktop_web_chrome_actions.h"

#include "app/widgets/cv.h"

#include "app/widgets/cv_icon.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kActionIconSize = 20;
constexpr int kDividerHeight = 24;
constexpr int kDividerWidth = 13;
constexpr int kEndGap = 4;
constexpr qreal kRadius = 8;
constexpr QRgb kBadgeRed = 0xFFC0392B;

// One header button: an icon (and, for the wide account button, the user
// name and a small arrow) in the header's foreground, highlighted in the
// accent while its menu is open.
class ChromeButton : public QAbstractButton
{
public:
    ChromeButton(DesktopWebChromeAction action, QString icon, QWidget *parent)
        : QAbstractButton(parent)
        , m_action(action)
        , m_icon(std::move(icon))
    {
        // The object name is built from the action's name, so renaming an action also changes what
        // style sheets and findChild() lookups match.
        setObjectName(QStringLiteral("desktop-web-") + desktopWebChromeActionName(action));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(DesktopWebChromeActions::kButtonSize, DesktopWebChromeActions::kButtonSize);
    }

    DesktopWebChromeAction action() const { return m_action; }

    // Takes over everything the button draws in one call. The action and icon stay as constructed,
    // and enabled state and visibility are set separately by apply(). The width follows `wide`,
    // which makes the row lay itself out again.
    void present(const QString &label, const QColor &foreground, const QColor &highlight,
                 const QString &badge, const QString &text, bool wide)
    {
        setToolTip(label);
        setAccessibleName(label);
        m_foreground = foreground;
        m_highlight = highlight;
        m_badge = badge;
        m_text = text;
        m_wide = wide;
        setFixedWidth(wide ? DesktopWebChromeActions::kAccountWidth
                           : DesktopWebChromeActions::kButtonSize);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        painter.setPen(Qt::NoPen);
        // A transparent highlight means the menu is closed, so nothing is drawn behind the icon.
        if (m_highlight.alpha() > 0) {
            painter.setBrush(m_highlight);
            painter.drawRoundedRect(box, kRadius, kRadius);
        }
        if (isEnabled() && isDown()) {
            painter.setBrush(CV::faded(m_foreground, 0.12));
            painter.drawRoundedRect(box, kRadius, kRadius);
        }
        const QColor colour = isEnabled() ? m_foreground : CV::faded(m_foreground, 0.38);
        // The icon box is a square at the left whatever the button's width, so icon and badge stay
        // put when the account button switches between narrow and wide.
        const qreal side = DesktopWebChromeActions::kButtonSize;
        const QRectF iconBox(0, 0, side, side);
        paintCVIcon(painter, iconBox, m_icon, colour, kActionIconSize);
        if (m_wide)
            paintLabel(painter, colour, side);
        if (!m_badge.isEmpty())
            paintBadge(painter, iconBox);
    }

private:
    void paintLabel(QPainter &painter, const QColor &colour, qreal left)
    {
        const qreal arrow = 16;
        QFont font = this->font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(colour);
        // The text starts 4 pixels inside the icon's square and ends 16 pixels before the right
        // edge, leaving room for the arrow. In a button 120 wide with `left` at 40 it runs from 36
        // to 104, and a longer name is elided to those 68 pixels.
        const QRectF textBox(left - 4, 0, width() - left + 4 - arrow, height());
        const QString shown
            = QFontMetrics(font).elidedText(m_text, Qt::ElideRight, int(textBox.width()));
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        paintCVIcon(painter, QRectF(width() - arrow - 2, 0, arrow, height()),
                    QStringLiteral("arrow_drop_down"), colour, 16);
    }

    void paintBadge(QPainter &painter, const QRectF &iconBox)
    {
        DesktopWebChromeActions::paintBadge(painter, iconBox, m_badge, font());
    }

    DesktopWebChromeAction m_action;
    QString m_icon;
    QColor m_foreground = Qt::white;
    QColor m_highlight = Qt::transparent;
    QString m_badge;
    QString m_text;
    bool m_wide = false;
};

class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("workspace-web-controls-divider"));
        setFixedSize(kDividerWidth, DesktopWebChromeActions::kButtonSize);
        // Clicks on the divider go to whatever lies under it, as if it were empty header.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double top = (height() - kDividerHeight) / 2.0;
        // The half pixel puts the line on a whole pixel column: in a width of 13 it starts at 6.5
        // - 0.5 = 6 and covers exactly one column, so it stays sharp.
        painter.fillRect(QRectF(width() / 2.0 - 0.5, top, 1, kDividerHeight), m_colour);
    }

private:
    QColor m_colour;
};

struct ButtonIcon
{
    DesktopWebChromeAction action;
    const char *icon;
};

// In the order the header shows them. There is no feedback button.
constexpr ButtonIcon kButtons[] = {
    {DesktopWebChromeAction::navigation, "apps"},
    {DesktopWebChromeAction::ai, "auto_awesome"},
    {DesktopWebChromeAction::notifications, "notifications"},
    {DesktopWebChromeAction::account, "account_circle"},
};

} // namespace

DesktopWebChromeActions::DesktopWebChromeActions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-web-chrome-actions"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, kEndGap, 0);
    m_row->setSpacing(0);
    m_divider = new Divider(this);
    m_row->addWidget(m_divider);
    for (const ButtonIcon &entry : kButtons) {
        auto *button = new ChromeButton(entry.action, QLatin1String(entry.icon), this);
        m_row->addWidget(button);
        m_buttons.append(button);
        // The action is captured by value because `entry` ends with the loop. onAction is read at
        // the time of the click, so it may be set or replaced after construction, and a click
        // without one does nothing.
        connect(button, &QAbstractButton::clicked, this, [this, action = entry.action] {
            if (onAction)
                onAction(action);
        });
    }
    // Gives the buttons their labels and states from the default model, before any setModel()
    // call.
    apply();
}

void DesktopWebChromeActions::setModel(const DesktopWebChromeActionsModel &model)
{
    // An unchanged model costs no relayout or repaint, so callers may pass it as often as they
    // like.
    if (model == m_model)
        return;
    m_model = model;
    apply();
}

// The actions that have a place in the row, in display order. Folded ones are still included;
// apply() takes them out afterwards.
QList<DesktopWebChromeAction> DesktopWebChromeActions::placedActions() const
{
    QList<DesktopWebChromeAction> placed;
    for (const ButtonIcon &entry : kButtons) {
        if (entry.action != DesktopWebChromeAction::notifications || m_model.notificationsAllowed)
            placed.append(entry.action);
    }
    return placed;
}

// Whether the action can be used right now. An inactive model offers nothing. A native one is
// judged by its own flags and the native account widget, without looking at the web state;
// otherwise the state must be ready and list the action itself.
bool DesktopWebChromeActions::offers(DesktopWebChromeAction action) const
{
    if (!m_model.active)
        return false;
    if (m_model.native) {
        return (action == DesktopWebChromeAction::ai && m_model.nativeAi)
            || (action == DesktopWebChromeAction::account && m_nativeAccount)
            || (action == DesktopWebChromeAction::navigation && m_model.allApps);
    }
    const DesktopWebChromeState &state = m_model.state;
    // The all-apps button does not wait for the web state, so it works before that is ready.
    if (action == DesktopWebChromeAction::navigation && m_model.allApps)
        return true;
    return state.ready && state.offers(action);
}

int DesktopWebChromeActions::buttonWidth(DesktopWebChromeAction action, bool narrow)
{
    return action == DesktopWebChromeAction::account && !narrow ? kAccountWidth : kButtonSize;
}

QString DesktopWebChromeActions::iconName(DesktopWebChromeAction action)
{
    for (const ButtonIcon &entry : kButtons) {
        if (entry.action == action)
            return QLatin1String(entry.icon);
    }
    return {};
}

int DesktopWebChromeActions::frameWidth()
{
    // The width the row takes besides its buttons: 13 for the divider and 4 for the gap at the
    // end, 17 in all. It has to follow the margins and spacing set in the constructor.
    return kDividerWidth + kEndGap;
}

QString DesktopWebChromeActions::label(DesktopWebChromeAction action) const
{
    const DesktopWebChromeState &state = m_model.state;
    switch (action) {
    case DesktopWebChromeAction::navigation:
        return m_model.allApps ? QStringLiteral("All apps") : QStringLiteral("Navigation");
    case DesktopWebChromeAction::ai:
        return QStringLiteral("Corvessen AI");
    case DesktopWebChromeAction::notifications:
        // A count or user name left in the state is not shown while its action is not on offer;
        // the label falls back to the plain word.
        return notificationsLabel(offers(action) ? state.notificationCount : 0);
    case DesktopWebChromeAction::account:
        // The native widget's tool tip serves as the account's label, so the two read the same.
        if (m_model.native && m_nativeAccount)
            return m_nativeAccount->toolTip();
        return !offers(action) || state.userName.isEmpty() ? QStringLiteral("Account")
                                                           : state.userName;
    // There is no button for this one; the case keeps the switch complete and yields an empty
    // label.
    case DesktopWebChromeAction::feedback:
        break;
    }
    return {};
}

// Gives the button only if it can be used: null when it is hidden, folded away or disabled, when
// the whole row is hidden, or when the action has no button. Callers must expect null. isHidden()
// looks at the widget's own flag, so a parent that is not on screen yet does not count as hidden.
// The cast holds because the constructor puts nothing but ChromeButtons in the list.
QAbstractButton *DesktopWebChromeActions::button(DesktopWebChromeAction action) const
{
    for (QAbstractButton *button : m_buttons) {
        if (static_cast<ChromeButton *>(button)->action() == action)
            return !isHidden() && !button->isHidden() && button->isEnabled() ? button : nullptr;
    }
    return nullptr;
}

void DesktopWebChromeActions::setNativeAccount(QWidget *account)
{
    m_nativeAccount = account;
    // Right after the page's account button, in the same place.
    m_row->insertWidget(m_row->indexOf(m_buttons.last()) + 1, account);
    // Needed at once: the page's account button has to give way to the native one, which otherwise
    // would both show until the next model change.
    apply();
}

QString DesktopWebChromeActions::notificationsLabel(int count)
{
    if (count < 1)
        return QStringLiteral("Notifications");
    return QStringLiteral("Notifications (%1)").arg(count);
}

QString DesktopWebChromeActions::badgeText(int count)
{
    if (count < 1)
        return {};
    return count > kMaxBadge ? QStringLiteral("99+") : QString::number(count);
}

void DesktopWebChromeActions::paintBadge(QPainter &painter, const QRectF &iconBox,
                                         const QString &badge, QFont font)
{
    font.setPixelSize(9);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const qreal height = 14;
    // At least as wide as it is high, so one digit gives a circle: text 5 wide needs 13 and gets
    // 14, while text 16 wide gets 24.
    const qreal width = std::max(height, qreal(metrics.horizontalAdvance(badge)) + 8);
    // Starts just right of the icon's centre, so a longer count grows to the right and does not
    // cover more of the icon's left half.
    const QRectF pill(iconBox.center().x() + 2, 4, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBadgeRed));
    painter.drawRoundedRect(pill, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

// Brings every child in line with the model. It sets absolute values and can run any number of
// times; anything new that affects the row should be set here, or it will lag behind the model.
void DesktopWebChromeActions::apply()
{
    static_cast<Divider *>(m_divider)->setColour(CV::faded(m_model.foreground, 0.35));
    const QColor highlight = CV::faded(m_model.accent, 0.18);
    const QList<DesktopWebChromeAction> placed = placedActions();
    for (QAbstractButton *widget : std::as_const(m_buttons)) {
        auto *button = static_cast<ChromeButton *>(widget);
        const DesktopWebChromeAction action = button->action();
        const bool folded = m_model.folded.contains(action);
        // Only the window and the folding change these, never the tab.
        bool shown = placed.contains(action) && !folded;
        // The native account widget stands in for this button, and only one of the two shows. On a
        // native page without such a widget the button stays, disabled.
        if (action == DesktopWebChromeAction::account)
            shown = shown && !(m_model.native && m_nativeAccount);
        button->setVisible(shown);
        const bool offered = offers(action);
        button->setEnabled(offered);
        // Only an action on offer can be highlighted, so a menu name left in the state of an
        // inactive tab lights nothing. The AI button also counts as open while its panel is.
        const bool open = offered
            && (m_model.state.activeMenu == desktopWebChromeActionName(action)
                || (action == DesktopWebChromeAction::ai && m_model.aiPanelOpen));
        const QColor background = open ? highlight : QColor(Qt::transparent);
        const QString text = label(action);
        const QString badge = action == DesktopWebChromeAction::notifications && offered
            ? badgeText(m_model.state.notificationCount)
            : QString();
        const bool wide = action == DesktopWebChromeAction::account && !m_model.narrow;
        // The label always goes to the tool tip and accessible name, but is drawn as text only in
        // the wide account button.
        button->present(text, m_model.foreground, background, badge, wide ? text : QString(), wide);
    }
    const bool accountFolded = m_model.folded.contains(DesktopWebChromeAction::account);
    if (m_nativeAccount) {
        // Folding the account hides the native widget as well, so both forms of the account fold
        // alike.
        m_nativeAccount->setVisible(m_model.native && !accountFolded);
        m_nativeAccount->setEnabled(m_model.active);
    }
    // The divider goes with the last button. (Before it is placed in the
    // header, showing it would open it as a window of its own.)
    const bool anyShown
        = std::any_of(placed.cbegin(), placed.cend(), [this](DesktopWebChromeAction action) {
              return !m_model.folded.contains(action);
          });
    if (parentWidget() || !anyShown)
        setVisible(anyShown);
}
