#include "app/asset_inspector/recent_movement_menu.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QColor kAmber(0xf5, 0xa6, 0x23);
const QColor kMuted(0x8a, 0x90, 0x96);

QWidgetAction *textItem(QMenu *menu, const QString &name, const QString &text, const QColor &colour,
                        bool bold)
{
    auto *label = new QLabel(text, menu);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(12, 6, 12, 6);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    if (colour.isValid())
        label->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
    auto *item = new QWidgetAction(menu);
    item->setDefaultWidget(label);
    item->setEnabled(false);
    return item;
}

} // namespace

const QList<int> &RecentMovementMenuInputs::windows()
{
    static const QList<int> windows {0, 15, 30, 60};
    return windows;
}

QString RecentMovementMenuInputs::windowText(int minutes)
{
    if (minutes < 1)
        return u"Off"_s;
    return u"Last "_s + QString::number(minutes) + u" minutes"_s;
}

QString RecentMovementMenuInputs::label() const
{
    return u"Recent movement: "_s + windowText(minutes);
}

QString RecentMovementMenuInputs::semanticValue() const
{
    if (loading)
        return u"Loading"_s;
    if (failed())
        return u"Could not load. Open to retry."_s;
    if (!active() || hasMovement)
        return {};
    return u"No GPS movement"_s;
}

QString RecentMovementMenuInputs::statusText() const
{
    if (!active())
        return u"Choose a time window to show recent movement."_s;
    if (loading)
        return u"Loading recent movement…"_s;
    if (failed())
        return *error;
    if (hasMovement)
        return windowText(minutes) + u" · updates each minute"_s;
    return u"No movement with GPS positions in the last "_s + QString::number(minutes)
        + u" minutes."_s;
}

QString RecentMovementMenuInputs::refreshText() const
{
    return failed() ? u"Retry recent movement"_s : u"Refresh recent movement"_s;
}

QString RecentMovementMenuInputs::badgeText() const
{
    if (!active() || loading || failed())
        return {};
    return QString::number(minutes) + u'm';
}

RecentMovementMenu::RecentMovementMenu(QWidget *parent)
    : CVIconButton(u"route"_s, QString(), QSize(36, 36), 36 * 0.6, parent)
{
    setObjectName(u"asset-recent-movement"_s);
    connect(this, &QAbstractButton::clicked, this, &RecentMovementMenu::showMenu);
    setInputs(m_inputs);
}

RecentMovementMenu::~RecentMovementMenu()
{
    ++m_menuGeneration;
    if (m_menu)
        delete m_menu.data();
}

void RecentMovementMenu::setInputs(const RecentMovementMenuInputs &inputs)
{
    const bool disabled = m_inputs.enabled && !inputs.enabled;
    m_inputs = inputs;
    if (disabled) {
        // A menu of an enabled button must not act for a disabled one.
        ++m_menuGeneration;
        closeMenu();
    }
    setFixedSize(inputs.size, inputs.size);
    setEnabled(inputs.enabled);
    setLabel(inputs.label());
    setAccessibleDescription(inputs.semanticValue());
    update();
}

void RecentMovementMenu::setAccent(const QColor &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    update();
}

QColor RecentMovementMenu::iconColour() const
{
    if (m_inputs.enabled && m_inputs.active())
        return m_accent;
    return CVIconButton::iconColour();
}

void RecentMovementMenu::showMenu()
{
    if (!m_inputs.enabled)
        return;
    closeMenu();
    const quint64 generation = ++m_menuGeneration;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"recent-movement-menu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(240);
    menu->setMaximumWidth(320);
    menu->addAction(
        textItem(menu, u"recent-movement-title"_s, u"Recent movement"_s, QColor(), true));
    for (const int minutes : RecentMovementMenuInputs::windows()) {
        QAction *option = menu->addAction(RecentMovementMenuInputs::windowText(minutes));
        option->setObjectName(u"recent-movement-option-"_s + QString::number(minutes));
        option->setCheckable(true);
        option->setChecked(minutes == m_inputs.minutes);
        connect(option, &QAction::triggered, this,
                [this, generation, minutes] { choose(generation, minutes); });
    }
    menu->addSeparator();
    QAction *refresh = menu->addAction(m_inputs.refreshText());
    refresh->setObjectName(u"recent-movement-refresh"_s);
    refresh->setEnabled(m_inputs.refreshSelectable());
    connect(refresh, &QAction::triggered, this,
            [this, generation] { choose(generation, std::nullopt); });
    menu->addAction(textItem(menu, u"recent-movement-status"_s, m_inputs.statusText(),
                             m_inputs.failed() ? kAmber : kMuted, false));
    // Cancelling forgets the menu; a choice made in it still arrives.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (m_menu == menu)
            m_menu.clear();
    });
    m_menu = menu;
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void RecentMovementMenu::restart()
{
    ++m_menuGeneration;
    closeMenu();
}

void RecentMovementMenu::choose(quint64 generation, std::optional<int> minutes)
{
    m_menu.clear();
    if (!m_inputs.enabled || generation != m_menuGeneration)
        return;
    if (minutes) {
        Q_EMIT minutesChosen(*minutes);
        return;
    }
    if (m_inputs.refreshSelectable())
        Q_EMIT refreshRequested();
}

void RecentMovementMenu::closeMenu()
{
    const QPointer<QMenu> menu = std::exchange(m_menu, nullptr);
    if (!menu)
        return;
    // After the current event, so that a menu in the middle of delivering
    // its own click is not torn down under it.
    QTimer::singleShot(0, menu, [menu] {
        if (menu && menu->isVisible())
            menu->close();
    });
}

void RecentMovementMenu::paintEvent(QPaintEvent *event)
{
    CVIconButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF corner(width() - 16, 2, 14, 14);
    if (m_inputs.loading) {
        painter.setPen(QPen(m_accent, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(corner.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
        return;
    }
    if (m_inputs.failed()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kAmber);
        painter.drawEllipse(corner.adjusted(2, 2, -2, -2));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(corner, Qt::AlignCenter, u"!"_s);
        return;
    }
    const QString badge = m_inputs.badgeText();
    if (badge.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    const QRectF box(width() - 20, height() - 13, 19, 11);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, badge);
}
