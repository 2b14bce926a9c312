/*
 * Cleans an asset's name, builds the request for one pre-start's answers and opens it, as a tab
 * where a scope is found around the widget and otherwise as a page pushed on its Navigator. The
 * label is made presentable before the request is built, while the ids go unchanged to the
 * request's constructor, which may refuse them.
 */
#include "app/prestart/prestart_answers.h"

#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/navigator.h"

#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

bool pushAnswersPage(QWidget *from, const NativePrestartTabRequest &request,
                     const PrestartAnswersPage &build)
{
    Navigator *navigator = Navigator::of(from, true);
    if (!build || !navigator)
        return false;
    return navigator->pushClosablePage(u"/prestart/answers"_s,
                                       [&](std::function<void()> close) -> QWidget * {
                                           QWidget *page = build(request, std::move(close));
                                           // A null page stays null instead of being wrapped in an
                                           // empty theme host.
                                           return page ? new CVThemeHost(page, true) : nullptr;
                                       });
}

} // namespace

QString prestartAnswersLabel(const QString &assetLabel, const QString &assetId)
{
    static const QRegularExpression control(u"[\\x00-\\x1f\\x7f]"_s);
    // Trimming before the cut keeps leading blanks from using up the 512 characters. A tab, "Truck
    // 7" and a newline give "Truck 7"; a label of control characters alone gives "Asset #" and the
    // id.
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
    // A scope decides alone: when its open() returns false, the pushed page is not tried instead.
    if (const NativePrestartTabsScope *tabs = NativePrestartTabsScope::maybeOf(from))
        return tabs->open(request);
    return pushAnswersPage(from, request, page);
}
