/*
 * Paints the maintenance screens' small shared views with QPainter, asking CV for colours and
 * fonts at paint time, so that a repaint is enough to follow a new theme. Where labels draw the
 * text, a CVThemeDependency sets their palette again instead. Sizes and painting go in pairs that
 * must agree: a pill's width comes from the font it is drawn in, and the footer's height, button
 * rectangle and painting use the same constants. Pill and footer can be painted with a caller's
 * painter, so they save and restore it. MaintenanceScrollPositions remembers one offset per list
 * key.
 */
#include "app/maintenance/data/maintenance_views.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QAbstractScrollArea>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal kPillHeight = 22;
constexpr qreal kPillPadding = 8;

// Measuring and painting both take their font from here; a change made in only one of them would
// give pills that cut or crowd their text.
QFont pillFont(const QWidget *context)
{
    CVTextStyle style = CV::small(context);
    style.size = 12;
    style.weight = 600;
    return style.font();
}

} // namespace

QColor maintenanceAccent(const QWidget *context)
{
    if (CV::of(context) == CVTheme::light)
        return CV::linkOnPaper();
    return CV::mix(CV::brandAccent(), Qt::white, 0.55);
}

void setMaintenanceTextColour(QWidget *widget, const QColor &colour)
{
    // Works on a copy of the current palette, so the other roles stay as they are. WindowText is
    // the role a QLabel draws its text with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QIcon maintenanceIcon(const QString &name, const QColor &colour, int size)
{
    // Twice the logical size at a pixel ratio of 2 keeps the icon sharp on dense screens: size 20
    // gives 40 by 40 device pixels, while the painter still works in coordinates from 0 to 20. The
    // ratio must be set before the painter opens, and a new pixmap's pixels are undefined until
    // filled.
    QPixmap pixmap(QSize(size * 2, size * 2));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    return QIcon(pixmap);
}

// The colours are written into the sheet as fixed names, so a sheet already set keeps the old
// theme's colours; build and set it again when the theme changes. QColor::name() leaves out the
// alpha.
QString maintenanceButtonSheet(const QWidget *context, bool filled)
{
    const QColor ink = CV::ink(context);
    const QColor border = CV::border(context);
    if (filled)
        return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;"
                              "padding:0 14px;min-height:36px;font-weight:600}"
                              "QPushButton:disabled{background:%3;color:%4}")
            .arg(CV::brand().name(), CV::onColour(CV::brand()).name(), border.name(),
                 CV::muted(context).name());
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                          "border-radius:10px;padding:0 12px;min-height:36px;text-align:left}"
                          "QPushButton:disabled{color:%3}QPushButton::menu-indicator{image:none}")
        .arg(ink.name(), border.name(), CV::muted(context).name());
}

QWidget *maintenanceSpinner(QWidget *parent)
{
    return new CVProgressIndicator(36, 3, maintenanceAccent(parent), parent);
}

void applyMaintenanceTheme(QWidget *root)
{
    const auto apply = [root] {
        const CVTheme theme = CV::of(root);
        if (theme == CVTheme::light) {
            // An empty palette drops what an earlier dark or glass run set, so the widget inherits
            // its colours again.
            root->setPalette(QPalette());
            return;
        }
        // A dialog is a window of its own, and Qt hands a window no palette
        // from the page it was opened over.
        QPalette palette = root->isWindow()
            ? CV::materialTheme(theme, CV::glassIsRenderable(root)).palette()
            : root->palette();
        const QColor accent = maintenanceAccent(root);
        palette.setColor(QPalette::Highlight, accent);
        palette.setColor(QPalette::HighlightedText, CV::onColour(accent));
        root->setPalette(palette);
    };
    // The dependency repeats the work on later theme changes; the call below it does it for the
    // theme in force now.
    new CVThemeDependency(root, apply);
    apply();
}

MaintenanceStatus::MaintenanceStatus(QString status, QWidget *parent)
    : QWidget(parent)
    , m_status(std::move(status))
{
    // The text is only painted, not held by a label, so assistive tools learn it from the
    // accessible name.
    setAccessibleName(m_status);
}

// The text's width plus 8 pixels on both sides, at a fixed height: a text 50 wide gives a pill of
// 66 by 22.
QSizeF MaintenanceStatus::measure(const QWidget *context, const QString &status)
{
    const QFontMetricsF metrics(pillFont(context));
    return {metrics.horizontalAdvance(status) + 2 * kPillPadding, kPillHeight};
}

// Usable without a widget of this class, for instance from a list that paints its own rows. The
// returned size is the one measure() gives, so a caller can place what follows the pill.
QSizeF MaintenanceStatus::paint(QPainter &painter, const QWidget *context, QPointF topLeft,
                                const QString &status)
{
    const QSizeF size = measure(context, status);
    const QColor tone = maintenanceToneColour(maintenanceStatusTone(status), CV::muted(context));
    const QRectF pill(topLeft, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::withAlpha(tone, 0.10));
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(pill, size.height() / 2, size.height() / 2);
    const bool light = CV::of(context) == CVTheme::light;
    painter.setPen(maintenanceStatusTextColour(tone, CV::cardColour(context), light));
    painter.setFont(pillFont(context));
    painter.drawText(pill, Qt::AlignCenter, status);
    painter.restore();
    return size;
}

QSize MaintenanceStatus::sizeHint() const
{
    // toSize() rounds to the nearest pixel and may round down: 66.4 becomes 66, and the extra
    // pixel makes it 67, so the text is not cut.
    return measure(this, m_status).toSize() + QSize(1, 0);
}

void MaintenanceStatus::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, this, {0, 0}, m_status);
}

// Only the button is a child widget; icon and texts are painted. The two equal stretches with 120
// pixels between them push the button below the painted message. In a widget 400 high the message
// ends at 228 and a button 40 high starts at about 240. Change these distances together with those
// in paintEvent. An empty `retry` gives no button.
MaintenanceEmpty::MaintenanceEmpty(QString title, QString message, QString icon,
                                   std::function<void()> retry, QString retryLabel, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_icon(std::move(icon))
{
    setAccessibleName(m_title);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addSpacing(120);
    if (retry) {
        auto *button = new CVButton(retryLabel, std::move(retry), this);
        button->setIconName(QStringLiteral("refresh"));
        button->setMaximumWidth(200);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

void MaintenanceEmpty::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0 - 40;
    // Leaves 16 pixels on both sides of a narrow area and stops growing at 420: a width of 300
    // gives a text 268 wide from 16, a width of 1000 one 420 wide from 290.
    const qreal textWidth = std::min<qreal>(width() - 32, 420);
    const qreal left = (width() - textWidth) / 2;
    paintCVIcon(painter, QRectF(width() / 2.0 - 20, middle - 70, 40, 40), m_icon, CV::muted(this),
                36);
    CVTextStyle heading = CV::heading(this);
    painter.setFont(heading.font());
    painter.setPen(CV::ink(this));
    painter.drawText(QRectF(left, middle - 24, textWidth, 26), Qt::AlignCenter, m_title);
    if (m_message.isEmpty())
        return;
    painter.setFont(CV::body(this).font());
    painter.setPen(CV::muted(this));
    painter.drawText(QRectF(left, middle + 8, textWidth, 60), Qt::AlignHCenter | Qt::TextWordWrap,
                     m_message);
}

// `child` may be null, which leaves a card with its title alone; otherwise the layout makes it a
// child of the card, which then owns it.
MaintenanceBlock::MaintenanceBlock(const QString &title, QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    CVTextStyle heading = CV::body(this);
    heading.weight = 600;
    m_title = heading.label(title, this);
    QLabel *label = m_title;
    new CVThemeDependency(label, [label] { setMaintenanceTextColour(label, CV::ink(label)); });
    layout->addWidget(label);
    if (child)
        layout->addWidget(child);
}

void MaintenanceBlock::setTitle(const QString &title)
{
    m_title->setText(title);
}

void MaintenanceBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CV::border(this), 1));
    painter.setBrush(CV::cardColour(this));
    // A 1-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

MaintenanceFacts::MaintenanceFacts(QList<QPair<QString, MaintenanceValue>> facts, QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Counts the rows shown, not the facts read: a skipped fact leaves no gap in the grid.
    int row = 0;
    for (const auto &[label, value] : facts) {
        const QString text = maintenanceText(value);
        if (value.isNull() || text.isEmpty())
            continue;
        QLabel *name = CV::small(this).label(label, this);
        QLabel *shown = CV::body(this).label(text, this);
        // Values come from the platform: never markup.
        shown->setTextFormat(Qt::PlainText);
        shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
        new CVThemeDependency(this, [name, shown, this] {
            setMaintenanceTextColour(name, CV::muted(this));
            setMaintenanceTextColour(shown, CV::ink(this));
        });
        grid->addWidget(name, row, 0);
        grid->addWidget(shown, row, 1);
        ++row;
    }
    // Equal stretches share the spare width evenly between labels and values.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

// The text shown is the summary; the status only picks colour and icon. A summary of "Due now"
// wins over the record's own status, so the pill cannot say "Due now" in the red of an overdue
// service. Other statuses keep the neutral tone, drawn in the muted colour.
MaintenanceServiceDue::MaintenanceServiceDue(const MaintenanceRecord &notification, QWidget *parent)
    : QWidget(parent)
    , m_summary(maintenanceServiceDueSummary(notification.data))
{
    setObjectName(QStringLiteral("maintenance-service-due-") + notification.id);
    const QString status = m_summary == u"Due now"
        ? m_summary
        : maintenanceServiceStatus(notification.data, notification.status);
    if (status == u"Overdue") {
        m_tone = MaintenanceTone::red;
        m_icon = QStringLiteral("error_outline");
    } else if (status == u"Due now") {
        m_tone = MaintenanceTone::amber;
        m_icon = QStringLiteral("schedule");
    } else if (status == u"Serviced") {
        m_tone = MaintenanceTone::green;
        m_icon = QStringLiteral("check_circle_outline");
    } else {
        m_icon = QStringLiteral("event");
    }
}

QSize MaintenanceServiceDue::sizeHint() const
{
    const QFontMetrics metrics(pillFont(this));
    // Goes with the text box in paintEvent, which starts at 30 and is 36 narrower than the widget.
    // A text measured at 100 gives a width of 144 and a box of 108; the 8 spare pixels matter
    // because the text is measured at weight 600 but painted bold.
    return {metrics.horizontalAdvance(m_summary) + 44, 30};
}

void MaintenanceServiceDue::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = maintenanceToneColour(m_tone, CV::muted(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::withAlpha(tone, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    paintCVIcon(painter, QRectF(8, (height() - 16) / 2.0, 16, 16), m_icon, tone, 16);
    QFont font = pillFont(this);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(tone);
    painter.drawText(QRectF(30, 0, width() - 36, height()), Qt::AlignVCenter | Qt::TextWordWrap,
                     m_summary);
}

namespace {

constexpr int kFooterHeight = 64;
constexpr int kFooterErrorLine = 22;

} // namespace

// 64 pixels, or 86 with an error line above the button.
int maintenanceListFooterHeight(const MaintenanceListFooter &footer)
{
    return kFooterHeight + (footer.error ? kFooterErrorLine : 0);
}

QRect maintenanceLoadMoreRect(const QRect &area, const MaintenanceListFooter &footer)
{
    // An empty rectangle contains no point, so a hit test against it fails while a page loads or
    // when nothing is left to load.
    if (!footer.hasMore || footer.loadingMore)
        return {};
    // In an area 400 wide the button starts 110 from the left. It lies 14 below the top, or 36
    // with an error line; 14 above, 36 of button and 14 below make up the 64 of the footer.
    const int top = area.top() + (footer.error ? kFooterErrorLine : 0) + 14;
    const int width = 180;
    return {area.left() + (area.width() - width) / 2, top, width, 36};
}

// Shows one of three states below the optional error line: loading, the closing text when there is
// no more, or the button. After an error with more to load, the button offers the retry.
void paintMaintenanceListFooter(QPainter &painter, const QWidget *context, const QRect &area,
                                const MaintenanceListFooter &footer)
{
    painter.save();
    CVTextStyle small = CV::small(context);
    small.size = 12;
    painter.setFont(small.font());
    int top = area.top();
    if (footer.error) {
        painter.setPen(kMaintenanceRed);
        const QRect line(area.left() + 16, top + 8, area.width() - 32, kFooterErrorLine - 4);
        // Elided to one line, since the footer's height has room for just one.
        painter.drawText(
            line, Qt::AlignCenter,
            QFontMetrics(small.font()).elidedText(*footer.error, Qt::ElideRight, line.width()));
        top += kFooterErrorLine;
    }
    const QRect line(area.left(), top + 14, area.width(), 36);
    if (footer.loadingMore || !footer.hasMore) {
        painter.setPen(CV::muted(context));
        painter.drawText(line, Qt::AlignCenter,
                         footer.loadingMore ? QStringLiteral("Loading…") : footer.loaded);
        painter.restore();
        return;
    }
    // The same rectangle callers get for hit testing, so the drawn button and the clickable one
    // coincide.
    const QRect button = maintenanceLoadMoreRect(area, footer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CV::border(context), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    CVTextStyle label = CV::body(context);
    label.size = 13;
    label.weight = 600;
    painter.setFont(label.font());
    painter.setPen(maintenanceAccent(context));
    painter.drawText(button, Qt::AlignCenter,
                     footer.error ? QStringLiteral("Retry loading more")
                                  : QStringLiteral("Load more"));
    painter.restore();
}

void paintMaintenanceLoadingBar(QPainter &painter, int width)
{
    painter.fillRect(QRect(0, 0, width, 2), CV::withAlpha(CV::brand(), 0.25));
    // The middle third is solid over a faint full bar: at a width of 300, from 100 to 200.
    const int span = width / 3;
    painter.fillRect(QRect(span, 0, span, 2), CV::brand());
}

void MaintenanceScrollPositions::change(QAbstractScrollArea &area, const QString &from, QPoint at,
                                        const QString &to)
{
    if (from == to)
        return;
    // An empty `from` means no list was shown before, so there is no position to keep.
    if (!from.isEmpty())
        m_positions.insert(from, at);
    // A key not seen yet gives the point (0, 0), the top of the list. The scroll bars clamp to
    // their current range, so with the new list not yet laid out a kept offset of 900 could end up
    // smaller.
    const QPoint kept = m_positions.value(to);
    area.horizontalScrollBar()->setValue(kept.x());
    area.verticalScrollBar()->setValue(kept.y());
}
