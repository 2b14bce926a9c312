/*
 * Shared building blocks for the asset control views: theme-aware colours, labels, icons, boxes
 * and a few layout helpers. Colours are looked up for a given widget, since theme and glass are
 * asked of that widget. Helpers that set a palette do so inside a CVThemeDependency callback,
 * which reads the colours afresh on each run. Widgets returned from here belong to the parent
 * passed in.
 */
#include "app/asset_control/views/asset_control_view_style.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Paints one 18 pixel icon in a fixed 20 pixel square, for use beside a section title.
class IconLabel : public QWidget
{
public:
    IconLabel(QString icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCVIcon(painter, rect(), m_icon, CV::linkOnPaperFor(CV::brandAccent()), 18);
    }

private:
    QString m_icon;
};

} // namespace

namespace AssetControlStyle {

// Glass is asked first because it overrides the theme: text on it is white in light and dark
// alike. Off glass, the light theme takes the paper link colour as it is and other themes mix it
// with white.
QColor link(const QWidget *context)
{
    if (CV::glassIsRenderable(context))
        return Qt::white;
    if (CV::of(context) == CVTheme::light)
        return CV::linkOnPaper();
    return CV::mix(CV::linkOnPaper(), Qt::white, 0.45);
}

// Follows the same order as link() for a colour the caller picks, with a slightly smaller share of
// white, 0.4 against 0.45, off glass in themes other than light.
QColor readable(const QColor &colour, const QWidget *context)
{
    if (CV::glassIsRenderable(context))
        return Qt::white;
    if (CV::of(context) == CVTheme::light)
        return colour;
    return CV::mix(colour, Qt::white, 0.4);
}

void follow(QWidget *widget, bool fill)
{
    new CVThemeDependency(widget, [widget, fill] {
        // Starts from the widget's present palette, so roles not named below keep their colours.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, CV::cardColour(widget));
        palette.setColor(QPalette::WindowText, CV::ink(widget));
        palette.setColor(QPalette::Base, CV::field(widget));
        palette.setColor(QPalette::AlternateBase, CV::surface(widget));
        palette.setColor(QPalette::Text, CV::ink(widget));
        palette.setColor(QPalette::Button, CV::field(widget));
        palette.setColor(QPalette::ButtonText, CV::ink(widget));
        palette.setColor(QPalette::PlaceholderText, CV::muted(widget));
        palette.setColor(QPalette::ToolTipText, CV::ink(widget));
        palette.setColor(QPalette::Highlight, CV::brand());
        palette.setColor(QPalette::HighlightedText, CV::onColour(CV::brand()));
        // The disabled colours must come after the calls above: setColor() without a group writes
        // all groups and would overwrite them.
        palette.setColor(QPalette::Disabled, QPalette::Text, CV::muted(widget));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, CV::muted(widget));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, CV::muted(widget));
        widget->setPalette(palette);
        widget->setAutoFillBackground(fill);
    });
}

QLabel *label(const QString &text, QWidget *parent, qreal size, bool bold)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps names and messages that hold markup characters from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // With no size and no bold the font is not set, so the label goes on following its parent. A
    // fractional size is cut, so 15.5 becomes 15 pixels.
    if (size > 0 || bold) {
        QFont font = label->font();
        if (size > 0)
            font.setPixelSize(int(size));
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

QLabel *mutedLabel(const QString &text, QWidget *parent, qreal size)
{
    QLabel *muted = label(text, parent, size);
    new CVThemeDependency(muted, [muted] {
        QPalette palette = muted->palette();
        // A QLabel draws plain text in the WindowText role, so this one role is enough.
        palette.setColor(QPalette::WindowText, CV::muted(muted));
        muted->setPalette(palette);
    });
    return muted;
}

QIcon buttonIcon(const QString &name, const QColor &colour)
{
    QPixmap pixmap(QSize(36, 36));
    pixmap.fill(Qt::transparent);
    // 36 device pixels at ratio 2 make 18 logical ones, which is why the icon is painted into an
    // 18 by 18 rectangle. The ratio has to be set before the painter opens on the pixmap.
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 18, 18), name, colour, 16);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

QWidget *sectionTitle(const QString &icon, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(new IconLabel(icon, row));
    layout->addWidget(label(title, row, 15, true), 1);
    return row;
}

// Call it from the widget's own paintEvent(), as Qt allows painting on a widget only there.
void paintCard(QWidget *widget, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CV::border(widget), 1));
    painter.setBrush(CV::cardColour(widget));
    // A 1 pixel pen is centred on its path, so the half pixel inset keeps the border whole: at
    // width 100 the path runs from 0.5 to 99.5 and the stroke from 0 to 100.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QWidget *errorBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name, so the label inside does not take the background too.
    // `name` must therefore be usable as a style sheet id.
    box->setStyleSheet(
        QStringLiteral("#%1 { background: rgba(192, 57, 43, 26); border-radius: 8px; }").arg(name));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    QLabel *message = label(text, box);
    message->setObjectName(name + QStringLiteral("-text"));
    message->setAccessibleDescription(QStringLiteral("alert"));
    layout->addWidget(message);
    return box;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    return made;
}

QProgressBar *spinner(QWidget *parent)
{
    auto *busy = new QProgressBar(parent);
    // An equal minimum and maximum of 0 puts the bar in Qt's busy state, without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(160);
    return busy;
}

void clearSlot(QLayout *slot)
{
    // takeAt() hands over the item, so it is deleted here. The widget is hidden at once and
    // deleted later, which lets a button inside the slot trigger the clearing from its own click.
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

Route *enclosingRoute(QWidget *widget)
{
    // The search begins with the widget itself, so a Route passed in is returned as is; a widget
    // outside any route gives null.
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(at))
            return route;
    }
    return nullptr;
}

} // namespace AssetControlStyle
