/*
 * Builds a glass-styled modal sheet from two widget builders, one for the scrolling content and
 * one for optional actions kept below it. SheetContent stacks these under a drag handle, and
 * makeMapGlassSheetBody() wraps the stack in the surface and then the theme, which is the widget
 * callers get. showMapGlassSheet() finds the navigator, ties the body's maximum height to it
 * through DepthLimit and passes the body to showModalSheet().
 */
#include "app/live_map/glass/map_glass_sheet.h"

#include "app/live_map/glass/map_glass_surface.h"
#include "app/live_map/glass/map_glass_theme.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kSheetRadius = 26;
constexpr int kSheetMaximumWidth = 640;
// The share of the navigator's height used when the caller gives none: 800 pixels allow a sheet of
// 450.
constexpr double kDefaultMaximumDepth = 9.0 / 16.0;

// Only paints the bar; it handles no dragging itself, and mouse events pass through to what lies
// beneath.
class DragHandle : public QWidget
{
public:
    explicit DragHandle(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"map-glass-sheet-handle"_s);
        // Space above, bar and space below: paintEvent() draws the bar 12 pixels down, so these
        // numbers must change together.
        setFixedHeight(12 + 4 + 12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 115));
        painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 12, 36, 4), 3, 3);
    }
};

// The content column: the handle, the scrolling content and the pinned
// actions with their line while the content overflows.
class SheetContent : public QWidget
{
public:
    SheetContent(const CVBuilder &content, const CVBuilder &actions, QWidget *parent)
        : QWidget(parent)
        , m_scroll(new QScrollArea(this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DragHandle(this));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport and the body leave their backgrounds unfilled so that the surface behind
        // them shows through.
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *body = new QWidget(m_scroll);
        body->setAutoFillBackground(false);
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        // A missing builder, or one that returns null, leaves the body empty instead of failing.
        if (QWidget *built = content ? content(body) : nullptr)
            bodyLayout->addWidget(built);
        // The body has its layout before the scroll area takes it, as QScrollArea requires for the
        // widget to show properly.
        m_scroll->setWidget(body);
        // The stretch gives the scroll area the spare height; the actions are a sibling below it
        // and so never scroll away.
        column->addWidget(m_scroll, 1);
        if (actions) {
            m_actions = new QWidget(this);
            m_actions->setObjectName(u"map-glass-sheet-actions"_s);
            auto *actionsLayout = new QVBoxLayout(m_actions);
            actionsLayout->setContentsMargins(22, 14, 22, 20);
            if (QWidget *built = actions(m_actions))
                actionsLayout->addWidget(built);
            // The separator line is drawn from eventFilter(), which spares the actions a widget
            // class of their own.
            m_actions->installEventFilter(this);
            column->addWidget(m_actions);
        }
        // The scroll bar's maximum is the height that does not fit: 500 pixels of content in a 400
        // pixel viewport give 100, and content that fits gives 0.
        connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this](int, int maximum) { setOverflowing(maximum > 0); });
    }

    bool overflowing() const { return m_overflowing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the widget handles its own paint event, and the event is then
        // passed on, so the line lies under the action widgets.
        if (watched == m_actions && event->type() == QEvent::Paint && m_overflowing) {
            QPainter painter(m_actions);
            painter.fillRect(QRect(0, 0, m_actions->width(), 1), CV::border(m_actions));
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void setOverflowing(bool overflowing)
    {
        // The range also changes while the content stays overflowing, and those changes need no
        // repaint.
        if (overflowing == m_overflowing)
            return;
        m_overflowing = overflowing;
        setProperty("overflowing", overflowing);
        // Without an actions builder there is no widget and no line to repaint.
        if (m_actions)
            m_actions->update();
    }

    QScrollArea *m_scroll;
    QWidget *m_actions = nullptr;
    bool m_overflowing = false;
};

// Keeps the sheet within its share of the navigator's height.
class DepthLimit : public QObject
{
public:
    // Being the sheet's child, the limit is deleted with it, so callers need not keep the pointer,
    // and m_sheet can be a plain one.
    DepthLimit(QWidget *sheet, Navigator *navigator, double fraction)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_navigator(navigator)
        , m_fraction(fraction)
    {
        navigator->installEventFilter(this);
        // The first limit is set at once, since a navigator that is already laid out may not
        // resize again.
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_navigator && event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // A navigator without a height yet would cap the sheet at zero, so the limit waits for its
        // first resize.
        if (m_navigator && m_navigator->height() > 0)
            m_sheet->setMaximumHeight(int(m_navigator->height() * m_fraction));
    }

    QWidget *m_sheet;
    QPointer<Navigator> m_navigator;
    double m_fraction;
};

} // namespace

QWidget *makeMapGlassSheetBody(CVBuilder content, CVBuilder actions)
{
    // Both builders run inside this constructor call, and SheetContent keeps neither of them.
    auto *column = new SheetContent(content, actions, nullptr);
    auto *surface = new MapGlassSurface(column, {kSheetRadius, false, true, false});
    auto *theme = new MapGlassTheme(surface);
    theme->setObjectName(u"map-glass-sheet"_s);
    theme->setMaximumWidth(kSheetMaximumWidth);
    return theme;
}

QCoro::Task<QVariant> showMapGlassSheet(QWidget *context, CVBuilder content, CVBuilder actions,
                                        std::optional<double> maxHeightFraction)
{
    // There is no co_await here, so this runs as an ordinary function: the exception reaches the
    // caller directly and not through the returned task.
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("showMapGlassSheet: no Navigator above the context widget");
    QWidget *body = makeMapGlassSheetBody(std::move(content), std::move(actions));
    new DepthLimit(body, navigator, maxHeightFraction.value_or(kDefaultMaximumDepth));
    SheetOptions options;
    options.routeName = u"map-glass-sheet"_s;
    return showModalSheet(context, body, options);
}
