#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Navigator;
class Route;

namespace detail {
class RouteCompletion;
} // namespace detail

using RoutePredicate = std::function<bool(const Route *)>;

// One entry of a navigator's stack: a page. Subclass it and build the page in
// the constructor, or hand it a finished content widget. A route is pushed
// once; from then on its navigator owns it and deletes it once it is removed.
class Route : public QWidget
{
    Q_OBJECT

public:
    // `content`, when given, fills the page.
    explicit Route(QString name = {}, QWidget *content = nullptr);
    ~Route() override;

    // The route's settings name ("/prestart/checks"), empty when it has none.
    const QString &name() const { return m_name; }

    // Popup routes (dialogs, sheets, menus) show over the route below them.
    bool isPopup() const { return m_popup; }

    // The navigator whose stack holds the route; null before it is pushed and
    // once it has been removed.
    Navigator *navigator() const { return m_navigator; }

    // Whether the route is the topmost one of its navigator.
    bool isCurrent() const;

    // The value the route completed with: the result given to pop() or
    // pushReplacement(); null until then, and when it was removed otherwise.
    QVariant result() const;

    // A predicate for popUntil() and pushAndRemoveUntil(): the route named `name`.
    static RoutePredicate withName(QString name);

    // Steps back that the page takes before it leaves (a photo shown full
    // screen over it): a back (Navigator::maybePop()) takes the one added
    // last instead of the page and runs its `onTaken`. An entry goes with
    // `owner`, and when removed; the id removes it.
    int addLocalBack(QObject *owner, QString label, std::function<void()> onTaken);
    void removeLocalBack(int id);
    // The label of the step the next back takes; none without one.
    std::optional<QString> localBackLabel() const;
    // Takes the last step; false without one.
    bool takeLocalBack();

Q_SIGNALS:
    // A step back was added, taken or removed.
    void localBackChanged();

protected:
    Route(QString name, QWidget *content, bool popup);

private:
    friend class Navigator;

    // Resolves the task of push() with `result`; only the first call counts.
    // The awaiting coroutine resumes from the event loop.
    void complete(QVariant result);
    QCoro::Task<QVariant> awaitCompletion() const;

    struct LocalBack
    {
        int id;
        QPointer<QObject> owner;
        QString label;
        std::function<void()> onTaken;
    };
    // The steps whose owners are still there.
    std::vector<LocalBack> liveLocalBacks() const;

    QString m_name;
    bool m_popup = false;
    std::vector<LocalBack> m_localBacks;
    int m_nextLocalBack = 1;
    bool m_pushed = false;
    Navigator *m_navigator = nullptr;
    std::shared_ptr<detail::RouteCompletion> m_completion;
};

// A route shown over the route below it, which stays visible behind a barrier
// that fills the navigator. A click on the barrier (anywhere outside the
// route's children) pops the route when it is barrier-dismissible; so does
// Escape. Subclasses place their content as children.
class PopupRoute : public Route
{
    Q_OBJECT

public:
    explicit PopupRoute(QString name = {});

    bool barrierDismissible() const { return m_barrierDismissible; }
    void setBarrierDismissible(bool dismissible);

    QColor barrierColor() const { return m_barrierColor; }
    void setBarrierColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isOnBarrier(const QPointF &position) const;

    bool m_barrierDismissible = true;
    QColor m_barrierColor {0, 0, 0, 138};
    bool m_barrierPressed = false;
};
