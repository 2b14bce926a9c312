#include "app/prestart/prestart_answers.h"

#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QPointer>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool pushAnswersPage(QWidget *from, const NativePrestartTabRequest &request,
                     const PrestartAnswersPage &build)
{
    Navigator *navigator = Navigator::of(from, true);
    if (!build || !navigator)
        return false;
    auto shown = std::make_shared<QPointer<Route>>();
    QWidget *page = build(request, [shown] {
        const QPointer<Route> route = *shown;
        if (!route || !route->navigator())
            return;
        Navigator *holder = route->navigator();
        holder->popUntil([target = route.data()](const Route *top) { return top == target; });
        holder->pop();
    });
    if (!page)
        return false;
    auto *route = new Route(u"/prestart/answers"_s, new CVThemeHost(page, true));
    *shown = route;
    [[maybe_unused]] QCoro::Task<QVariant> pushed = navigator->push(route);
    return true;
}

} // namespace

QString prestartAnswersLabel(const QString &assetLabel, const QString &assetId)
{
    static const QRegularExpression control(u"[\\x00-\\x1f\\x7f]"_s);
    QString label = QString(assetLabel).replace(control, u" "_s).trimmed().left(512);
    return label.isEmpty() ? u"Asset #"_s + assetId : label;
}

std::optional<NativePrestartTabRequest>
prestartAnswersRequest(const QString &prestartId, const QString &assetId, const QString &assetLabel,
                       const std::optional<QString> &clientId)
{
    try {
        return NativePrestartTabRequest(prestartId, assetId, clientId,
                                        prestartAnswersLabel(assetLabel, assetId));
    } catch (const AppException &) {
        return std::nullopt;
    }
}

bool openPrestartAnswers(QWidget *from, const NativePrestartTabRequest &request,
                         const PrestartAnswersPage &page)
{
    if (const NativePrestartTabsScope *tabs = NativePrestartTabsScope::maybeOf(from))
        return tabs->open(request);
    return pushAnswersPage(from, request, page);
}
