/*
 * Shows the option entries as a scrolling popup with rounded corners and reports the one the user
 * picks. setEntries() builds a fresh widget list from the entries, then open() sizes the popup
 * from that list, places it under its anchor and shows it, so the entries should be set first. A
 * click on a row hides the popup and then emits chosen() with a copy of the entry. Hiding, for
 * whatever reason, emits closed(), which therefore arrives before chosen().
 */
#include "app/live_map/toolbar/map_options_menu.h"

#include "app/widgets/cv_icon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kOptionsMenuSurface = QColor::fromRgba(0xFF2C2C2C);
const QColor kOptionsMenuInk = QColor(0xf4, 0xf6, 0xf8);
const QColor kAccent = QColor(0x5a, 0xa9, 0xff);
constexpr int kRadius = 16;

// One row: its icon, its text, and a check mark (or the room for one).
class MenuRow : public QAbstractButton
{
public:
    // Takes its look and state from the entry once; a changed entry or density needs a new row,
    // which setEntries() creates. The key becomes the object name, and MapOptionsMenu::entry()
    // finds the row by it.
    MenuRow(const MapOptionEntry &entry, NativeMapDensity density, QWidget *parent)
        : QAbstractButton(parent)
        , m_entry(entry)
    {
        // The density's menu metrics: its inset and its control height.
        const NativeMapMetrics metrics(density, false);
        m_inset = metrics.menuPadding().left();
        setMinimumHeight(metrics.controlExtent());
        setObjectName(entry.key);
        setText(entry.text);
        setAccessibleName(entry.text);
        setEnabled(entry.enabled);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        if (entry.checked)
            setAccessibleDescription(*entry.checked ? QStringLiteral("selected") : QString());
    }

    QSize sizeHint() const override
    {
        // A large font can outgrow the control height: text 40 pixels high asks for 52 even if the
        // minimum is 44. The width is only a wish, as the scroll area stretches the list to its
        // viewport.
        return {240, std::max(minimumHeight(), fontMetrics().height() + 12)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = kOptionsMenuInk;
        if (!isEnabled())
            ink.setAlphaF(0.38);
        // Keyboard focus gets the same highlight as the mouse, so the current row can be seen when
        // moving by Tab.
        if (isEnabled() && (underMouse() || hasFocus())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 24));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 8, 8);
        }
        qreal x = m_inset;
        const qreal mid = height() / 2.0;
        if (!m_entry.icon.isEmpty()) {
            const QRectF box(x, mid - 12, 24, 24);
            paintIcon(painter, box, ink);
            // Only an icon shifts the text: with an inset of 12 it starts at 48, and without an
            // icon at 12.
            x += 24 + 12;
        }
        const qreal checkWidth = 20;
        // Room for the check is held back even when there is none, so checking an item does not
        // move or shorten its text. In a row 280 wide with inset 12 and an icon, the text runs
        // from 48 to 236 and the check from 248 to 268.
        const QRectF textBox(x, 0, width() - x - 12 - checkWidth - m_inset, height());
        painter.setPen(ink);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        if (m_entry.checked.value_or(false))
            paintCVIcon(painter, QRectF(width() - m_inset - checkWidth, mid - 10, 20, 20),
                        QStringLiteral("check"), kAccent, 20);
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The highlight depends on underMouse(), so entering and leaving must each ask for a
        // repaint, or it would appear late or linger.
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    // Provider marks are told from ordinary icons by the "provider:" prefix, whose 9 characters
    // mid(9) removes: "provider:google" gives "google", drawn as a white "G" on green. A name
    // other than "apple" or "google" gets the blue badge.
    void paintIcon(QPainter &painter, const QRectF &box, const QColor &ink) const
    {
        if (!m_entry.icon.startsWith(u"provider:")) {
            paintCVIcon(painter, box, m_entry.icon, ink, 22);
            return;
        }
        // The makers' marks, drawn small: a round badge with the maker's
        // initial in its colour.
        const QString name = m_entry.icon.mid(9);
        // Saved and restored so that the bold 13-pixel font does not carry over to the row's text,
        // which is painted next and elided by the widget's own font metrics.
        painter.save();
        const QColor mark = name == u"apple" ? QColor(0x8e, 0x8e, 0x93)
            : name == u"google"              ? QColor(0x34, 0xa8, 0x53)
                                             : QColor(0x44, 0x64, 0xf4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, name.left(1).toUpper());
        painter.restore();
    }

    MapOptionEntry m_entry;
    int m_inset = 12;
};

} // namespace

MapOptionsMenu::MapOptionsMenu(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("map-options-menu"));
    // Leaves the window see-through outside the rounded shape drawn in paintEvent(); otherwise the
    // corners would be filled.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the viewport's width, which the rows need because no horizontal scroll
    // bar is offered.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 4px 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    layout->addWidget(m_scroll);
}

// Replaces the whole list instead of updating rows, so a pointer obtained from entry() must not be
// kept across a call.
void MapOptionsMenu::setEntries(const QList<MapOptionEntry> &entries, NativeMapDensity density)
{
    m_entries = entries;
    if (m_list)
        m_list->deleteLater();
    m_list = new QWidget;
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const MapOptionEntry &entry : entries) {
        if (entry.kind == MapOptionKind::divider) {
            // The frame is transparent: a divider appears as a 16-pixel gap, not as a drawn line.
            auto *line = new QFrame(m_list);
            line->setFixedHeight(16);
            line->setStyleSheet(QStringLiteral("background: transparent;"));
            column->addWidget(line);
            continue;
        }
        if (entry.kind == MapOptionKind::heading) {
            auto *heading = new QLabel(entry.text, m_list);
            heading->setTextFormat(Qt::PlainText);
            heading->setAccessibleName(entry.text);
            heading->setAccessibleDescription(QStringLiteral("heading"));
            heading->setContentsMargins(16, 12, 16, 4);
            QFont font = heading->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            font.setWeight(QFont::DemiBold);
            heading->setFont(font);
            heading->setStyleSheet(QStringLiteral("color: rgba(244,246,248,160);"));
            column->addWidget(heading);
            continue;
        }
        auto *row = new MenuRow(entry, density, m_list);
        // `entry` is captured by value because the loop's reference points into the caller's list,
        // which may be gone by the time of the click.
        connect(row, &QAbstractButton::clicked, this, [this, entry] {
            // Every entry closes the menu before it acts.
            hide();
            Q_EMIT chosen(entry);
        });
        column->addWidget(row);
    }
    // Takes up spare height when the list is shorter than the viewport, so the rows stay together
    // at the top.
    column->addStretch(1);
    // The scroll area takes ownership of the new list here and deletes the one it held.
    m_scroll->setWidget(m_list);
}

// Keeps the popup within the screen's sides with a 16-pixel margin. On an 800 by 600 screen with
// headerBottom 56, the width is 280 and the height at most 600 - 80 - 32 = 488; a longer list
// scrolls. For an anchor 700 from the left, the menu moves back to 504 and ends at 784.
void MapOptionsMenu::open(QWidget *anchor, const QWidget *screen, int headerBottom)
{
    const QSize area = screen->size();
    const int width = std::min(280, area.width() - 32);
    const int maxHeight = std::max(160, area.height() - std::max(headerBottom, 80) - 32);
    // The added 16 is the layout's 8-pixel margin above and below the list; without it a list that
    // fits would still scroll.
    const int wanted = m_list ? m_list->sizeHint().height() + 16 : 160;
    resize(width, std::min(wanted, maxHeight));
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    const QPoint screenOrigin = screen->mapToGlobal(QPoint(0, 0));
    const int right = screenOrigin.x() + area.width() - 16;
    // The left limit is applied last and so wins if both cannot be met.
    at.setX(std::max(screenOrigin.x() + 16, std::min(at.x(), right - width)));
    move(at);
    // The scroll area outlives each showing, so a menu scrolled down earlier would otherwise
    // reopen there.
    m_scroll->verticalScrollBar()->setValue(0);
    show();
}

// Finds item rows only, since headings and dividers are not buttons; null before the first
// setEntries() or for an unknown key.
QAbstractButton *MapOptionsMenu::entry(const QString &key) const
{
    return m_list ? m_list->findChild<QAbstractButton *>(key) : nullptr;
}

void MapOptionsMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOptionsMenuSurface);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

// Covers a pick as well as a dismissal by clicking outside, so closed() alone does not mean that
// nothing was chosen.
void MapOptionsMenu::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}
