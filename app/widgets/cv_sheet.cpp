#include "app/widgets/cv_sheet.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_sheet_column.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const qreal kSheetRadius = 28;
const int kSheetMaximumWidth = 640;
// Like a phone's bottom sheet, it never covers more than this of its navigator.
const qreal kSheetMaximumDepth = 9.0 / 16.0;
const qreal kDialogRadius = 28;
const int kDialogPadding = 24;
const int kDialogMinimumWidth = 280;

// The sheet's surface: top corners rounded, frosted in glass, in the card
// colour.
class SheetSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPainterPath shape = detail::roundedPath(rect(), kSheetRadius, kSheetRadius, 0, 0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (CV::glassIsRenderable(this) && CV::glassBlurEnabled(this))
            detail::paintFrostedBackdrop(painter, this, shape);
        painter.fillPath(shape, CV::cardColour(this));
    }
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

// Closes a sheet on Escape wherever the keyboard is in its
// window: keys the page beneath reads app-wide, or a focus left on that page,
// must not keep a modal sheet open. A popup shown over the sheet keeps its
// own Escape.
class SheetEscape : public QObject
{
public:
    explicit SheetEscape(QWidget *sheet)
        : QObject(sheet)
        , m_sheet(sheet)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        auto *receiver = qobject_cast<QWidget *>(watched);
        PopupRoute *route = routeOf(m_sheet);
        Navigator *navigator = route ? route->navigator() : nullptr;
        if (!receiver || !navigator || navigator->currentRoute() != route || !m_sheet->isVisible()
            || receiver->window() != m_sheet->window())
            return false;
        if (PopupRoute *above = routeOf(receiver); above && above != route)
            return false;
        navigator->pop();
        return true;
    }

private:
    static PopupRoute *routeOf(QWidget *widget)
    {
        for (; widget; widget = widget->parentWidget()) {
            if (auto *route = qobject_cast<PopupRoute *>(widget))
                return route;
        }
        return nullptr;
    }

    QWidget *m_sheet;
};

} // namespace

QCoro::Task<QVariant> showCVSheet(QWidget *context, CVBuilder content, CVBuilder actions)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("showCVSheet: no Navigator above the context widget");
    auto *host = new CVThemeHost(nullptr, false);
    auto *surface = new SheetSurface(host);
    host->setChild(surface);
    host->setMaximumWidth(kSheetMaximumWidth);
    new CVSheetDepthLimit(host, navigator, kSheetMaximumDepth);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CVSheetHandle({16, 32, 2}, {}, surface));
    column->addWidget(new CVSheetColumn(content, actions, surface), 1);

    new SheetEscape(host);

    SheetOptions options;
    options.routeName = QStringLiteral("cv-sheet");
    return showModalSheet(context, host, options);
}

QCoro::Task<QVariant> showCVDialog(QWidget *context, CVBuilder content, CVDialogOptions options)
{
    if (!Navigator::of(context))
        throw std::logic_error("showCVDialog: no Navigator above the context widget");
    auto *host = new CVThemeHost(nullptr, true);
    host->setCornerRadius(kDialogRadius);
    host->setMinimumWidth(kDialogMinimumWidth);
    host->setMaximumWidth(options.maximumWidth);
    auto *surface = new DialogSurface(host);
    host->setChild(surface);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    if (QWidget *built = content ? content(surface) : nullptr)
        layout->addWidget(built);

    DialogOptions route;
    route.routeName = QStringLiteral("cv-dialog");
    route.barrierDismissible = options.dismissible;
    return showModalDialog(context, host, route);
}
