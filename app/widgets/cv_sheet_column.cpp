#include "app/widgets/cv_sheet_column.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/navigator.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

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

} // namespace

CVSheetColumn::CVSheetColumn(const CVBuilder &content, const CVBuilder &actions, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new SheetScrollArea(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_scroll, 1);

    auto *body = new QWidget(m_scroll);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *built = content ? content(body) : nullptr)
        bodyLayout->addWidget(built);
    m_scroll->setWidget(body);
    // The scroll area fills its content with the page colour; the sheet's own
    // surface must show through instead.
    body->setAutoFillBackground(false);

    auto *actionsRow = new QWidget(this);
    auto *actionsLayout = new QVBoxLayout(actionsRow);
    actionsLayout->setContentsMargins(22, 14, 22, 20);
    if (QWidget *built = actions ? actions(actionsRow) : nullptr) {
        actionsLayout->addWidget(built);
        actionsRow->installEventFilter(this);
        column->addWidget(actionsRow);
        m_actions = actionsRow;
    } else {
        delete actionsRow;
    }

    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { setOverflowing(maximum > 0); });
    new CVThemeDependency(this, [this] { styleScrollBar(); });
    styleScrollBar();
}

bool CVSheetColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_actions && event->type() == QEvent::Paint && m_overflowing) {
        QPainter painter(m_actions);
        painter.fillRect(QRect(0, 0, m_actions->width(), 1), CV::border(m_actions));
    }
    return QWidget::eventFilter(watched, event);
}

// A slim bar in the theme's quiet colour, over nothing: the sheet's own
// surface shows behind it in every theme.
void CVSheetColumn::styleScrollBar()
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

void CVSheetColumn::setOverflowing(bool overflowing)
{
    if (overflowing == m_overflowing)
        return;
    m_overflowing = overflowing;
    setProperty("overflowing", overflowing);
    if (m_actions)
        m_actions->update();
}

CVSheetHandle::CVSheetHandle(Look look, QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_colour(colour)
{
    setFixedHeight(2 * look.top + 4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CVSheetHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour.isValid() ? m_colour : CV::muted(this));
    painter.drawRoundedRect(QRectF((width() - m_look.width) / 2.0, m_look.top, m_look.width, 4),
                            m_look.radius, m_look.radius);
}

CVSheetDepthLimit::CVSheetDepthLimit(QWidget *sheet, Navigator *navigator, double fraction)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_navigator(navigator)
    , m_fraction(fraction)
{
    navigator->installEventFilter(this);
    apply();
}

bool CVSheetDepthLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_navigator)
        apply();
    return QObject::eventFilter(watched, event);
}

void CVSheetDepthLimit::apply()
{
    if (m_navigator && m_navigator->height() > 0)
        m_sheet->setMaximumHeight(int(m_navigator->height() * m_fraction));
}
