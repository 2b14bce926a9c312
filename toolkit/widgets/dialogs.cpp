#include "toolkit/widgets/dialogs.h"

#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// A popup route holding one content widget, placed over the barrier by a
// placement rule, and placed again whenever the content's size wishes change.
class ContentPopupRoute : public PopupRoute
{
public:
    using Placement = std::function<QRect(const QRect &area, const QWidget *content)>;

    ContentPopupRoute(QString name, QWidget *content, Placement placement)
        : PopupRoute(std::move(name))
        , m_content(content)
        , m_placement(std::move(placement))
    {
        content->setParent(this);
        content->setVisible(true);
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_content && event->type() == QEvent::LayoutRequest)
            placeContent();
        return PopupRoute::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        PopupRoute::resizeEvent(event);
        placeContent();
    }

private:
    void placeContent()
    {
        if (m_content)
            m_content->setGeometry(m_placement(rect(), m_content));
    }

    QPointer<QWidget> m_content;
    Placement m_placement;
};

// The content's own wish, or for a widget without a size hint the size its
// creator gave it.
QSize preferredSize(const QWidget *content)
{
    const QSize hint = content->sizeHint();
    return hint.isValid() ? hint : content->size();
}

// Within `available`, as close to `wanted` as the content's minimum, maximum
// and height-for-width allow.
QSize fit(const QWidget *content, const QSize &wanted, const QSize &available)
{
    const QSize bounds = available.expandedTo(QSize(0, 0));
    return QLayout::closestAcceptableSize(content, wanted.boundedTo(bounds)).boundedTo(bounds);
}

QRect placeDialog(const QRect &area, const QWidget *content)
{
    // Like a desktop dialog, it keeps clear of the edges of the window.
    const QRect available = area.marginsRemoved(QMargins(40, 24, 40, 24));
    QRect geometry(QPoint(), fit(content, preferredSize(content), available.size()));
    geometry.moveCenter(area.center());
    return geometry;
}

QRect placeSheet(Qt::Edge edge, const QRect &area, const QWidget *content)
{
    const QSize hint = preferredSize(content);
    const bool horizontal = edge == Qt::TopEdge || edge == Qt::BottomEdge;
    QSize wanted
        = horizontal ? QSize(area.width(), hint.height()) : QSize(hint.width(), area.height());
    // Wrapped text needs less depth once the sheet is wider than its hint.
    if (horizontal && content->hasHeightForWidth())
        wanted.setHeight(content->heightForWidth(fit(content, wanted, area.size()).width()));
    const QSize size = fit(content, wanted, area.size());
    QRect geometry(QPoint(), size);
    geometry.moveCenter(area.center());
    switch (edge) {
    case Qt::TopEdge:
        geometry.moveTop(area.top());
        break;
    case Qt::BottomEdge:
        geometry.moveBottom(area.bottom());
        break;
    case Qt::LeftEdge:
        geometry.moveLeft(area.left());
        break;
    case Qt::RightEdge:
        geometry.moveRight(area.right());
        break;
    }
    return geometry;
}

QCoro::Task<QVariant> presentPopup(const char *caller, QWidget *context, QWidget *content,
                                   QString routeName, bool barrierDismissible,
                                   const QColor &barrierColor,
                                   ContentPopupRoute::Placement placement)
{
    if (!content)
        throw std::invalid_argument(std::string(caller) + ": no content to show");
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error(std::string(caller) + ": no Navigator above the context widget");
    auto *route = new ContentPopupRoute(std::move(routeName), content, std::move(placement));
    route->setBarrierDismissible(barrierDismissible);
    route->setBarrierColor(barrierColor);
    return navigator->push(route);
}

} // namespace

QCoro::Task<QVariant> showModalDialog(QWidget *context, QWidget *content, DialogOptions options)
{
    return presentPopup("showModalDialog", context, content, std::move(options.routeName),
                        options.barrierDismissible, options.barrierColor, placeDialog);
}

QCoro::Task<QVariant> showModalSheet(QWidget *context, QWidget *content, SheetOptions options)
{
    const Qt::Edge edge = options.edge;
    return presentPopup("showModalSheet", context, content, std::move(options.routeName),
                        options.barrierDismissible, options.barrierColor,
                        [edge](const QRect &area, const QWidget *content) {
                            return placeSheet(edge, area, content);
                        });
}

namespace {

// Tells once how a dialog ended; it outlives the dialog, so an await on it
// resumes even when the dialog is deleted.
class DialogEnd : public QObject
{
    Q_OBJECT

public:
    void end(int result)
    {
        if (m_ended)
            return;
        m_ended = true;
        Q_EMIT ended(result);
    }

Q_SIGNALS:
    void ended(int result);

private:
    bool m_ended = false;
};

} // namespace

QCoro::Task<int> dialogFinished(QDialog *dialog)
{
    auto *end = new DialogEnd;
    QObject::connect(dialog, &QDialog::finished, end, &DialogEnd::end);
    QObject::connect(dialog, &QObject::destroyed, end, [end] { end->end(QDialog::Rejected); });
    const std::optional<int> result = co_await qCoro(end, &DialogEnd::ended);
    end->deleteLater();
    co_return result.value_or(QDialog::Rejected);
}

#include "dialogs.moc"
