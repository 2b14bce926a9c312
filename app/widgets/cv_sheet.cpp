#include "app/widgets/cv_sheet.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const qreal kSheetRadius = 28;
const int kSheetMaximumWidth = 640;
// Like a phone's bottom sheet, it never covers more than this of its navigator.
const qreal kSheetMaximumDepth = 9.0 / 16.0;
const qreal kDialogRadius = 28;
const int kDialogPadding = 24;
const int kDialogMinimumWidth = 280;
const int kDialogMaximumWidth = 560;

// The drag-handle bar: decoration only.
class DragHandle : public QWidget
{
public:
    explicit DragHandle(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(16 + 4 + 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::muted(this));
        painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 16, 32, 4), 2, 2);
    }
};

// A scroll area that asks for its content's whole height; the sheet decides
// how much of it fits.
class SheetScrollArea : public QScrollArea
{
public:
    explicit SheetScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        if (!widget())
            return {0, 0};
        const QSize hint = widget()->sizeHint();
        const int width = viewport()->width() > 0 ? viewport()->width() : hint.width();
        const int height
            = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : hint.height();
        return {hint.width(), height};
    }
};

// The actions under the content, with a hairline above them while the content
// overflows (so the actions read as pinned over more content).
class PinnedActionsSheet : public QWidget
{
public:
    PinnedActionsSheet(const CVBuilder &content, const CVBuilder &actions, QWidget *parent)
        : QWidget(parent)
        , m_scroll(new SheetScrollArea(this))
        , m_actions(new QWidget(this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(m_scroll, 1);
        column->addWidget(m_actions);

        auto *body = new QWidget(m_scroll);
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        if (QWidget *built = content ? content(body) : nullptr)
            bodyLayout->addWidget(built);
        m_scroll->setWidget(body);
        // The scroll area fills its content with the page colour; the sheet's
        // own surface must show through instead.
        body->setAutoFillBackground(false);

        auto *actionsLayout = new QVBoxLayout(m_actions);
        actionsLayout->setContentsMargins(22, 14, 22, 20);
        if (QWidget *built = actions ? actions(m_actions) : nullptr)
            actionsLayout->addWidget(built);
        else
            m_actions->hide();
        m_actions->installEventFilter(this);

        connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this](int, int maximum) { onMetrics(maximum); });
        new CVThemeDependency(this, [this] { styleScrollBar(); });
        styleScrollBar();
    }

    bool overflowing() const { return m_overflowing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_actions && event->type() == QEvent::Paint && m_overflowing) {
            QPainter painter(m_actions);
            painter.fillRect(QRect(0, 0, m_actions->width(), 1), CV::border(m_actions));
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // A slim bar in the theme's quiet colour, over nothing: the sheet's own
    // surface shows behind it in every theme.
    void styleScrollBar()
    {
        m_scroll->verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; "
                           "margin: 2px 2px 2px 0; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 3px; "
                           "min-height: 32px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                .arg(CV::muted(this).name(QColor::HexArgb)));
    }

    void onMetrics(int maximumExtent)
    {
        const bool overflowing = maximumExtent > 0;
        if (overflowing == m_overflowing)
            return;
        m_overflowing = overflowing;
        m_actions->update();
    }

    QScrollArea *m_scroll;
    QWidget *m_actions;
    bool m_overflowing = false;
};

// The sheet's surface: top corners rounded, frosted in glass, in the card
// colour. Keeps its host (the parent) within its share of the navigator.
class SheetSurface : public QWidget
{
public:
    SheetSurface(Navigator *navigator, QWidget *parent)
        : QWidget(parent)
        , m_navigator(navigator)
    {
        setMaximumWidth(kSheetMaximumWidth);
        navigator->installEventFilter(this);
        limitDepth();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_navigator && event->type() == QEvent::Resize)
            limitDepth();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QPainterPath shape = detail::roundedPath(rect(), kSheetRadius, kSheetRadius, 0, 0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (CV::glassIsRenderable(this) && CV::glassBlurEnabled(this))
            detail::paintFrostedBackdrop(painter, this, shape);
        painter.fillPath(shape, CV::cardColour(this));
    }

private:
    void limitDepth()
    {
        if (m_navigator && m_navigator->height() > 0)
            parentWidget()->setMaximumHeight(int(m_navigator->height() * kSheetMaximumDepth));
    }

    QPointer<Navigator> m_navigator;
};

// A dialog's surface: the card colour with large rounded corners.
class DialogSurface : public QWidget
{
public:
    explicit DialogSurface(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kDialogRadius, kDialogRadius);
        painter.fillPath(shape, CV::cardColour(this));
        if (CV::glassIsRenderable(this)) {
            painter.setPen(QPen(CV::border(this), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                    kDialogRadius - 0.5, kDialogRadius - 0.5);
        }
    }
};

} // namespace

QCoro::Task<QVariant> showCVSheet(QWidget *context, CVBuilder content, CVBuilder actions)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("showCVSheet: no Navigator above the context widget");
    auto *host = new CVThemeHost(nullptr, false);
    auto *surface = new SheetSurface(navigator, host);
    host->setChild(surface);
    host->setMaximumWidth(kSheetMaximumWidth);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DragHandle(surface));
    column->addWidget(new PinnedActionsSheet(content, actions, surface), 1);

    SheetOptions options;
    options.routeName = QStringLiteral("cv-sheet");
    return showModalSheet(context, host, options);
}

QCoro::Task<QVariant> showCVDialog(QWidget *context, CVBuilder content)
{
    if (!Navigator::of(context))
        throw std::logic_error("showCVDialog: no Navigator above the context widget");
    auto *host = new CVThemeHost(nullptr, true);
    host->setCornerRadius(kDialogRadius);
    host->setMinimumWidth(kDialogMinimumWidth);
    host->setMaximumWidth(kDialogMaximumWidth);
    auto *surface = new DialogSurface(host);
    host->setChild(surface);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    if (QWidget *built = content ? content(surface) : nullptr)
        layout->addWidget(built);

    DialogOptions options;
    options.routeName = QStringLiteral("cv-dialog");
    return showModalDialog(context, host, options);
}
