#include "app/map_engines/glass/map_glass_sheet.h"

#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/widgets/cv_sheet_column.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kSheetRadius = 26;
constexpr int kSheetMaximumWidth = 640;
constexpr double kDefaultMaximumDepth = 9.0 / 16.0;

} // namespace

QWidget *makeMapGlassSheetBody(CVBuilder content, CVBuilder actions)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *handle = new CVSheetHandle({12, 36, 3}, QColor(255, 255, 255, 115), column);
    handle->setObjectName(u"map-glass-sheet-handle"_s);
    layout->addWidget(handle);
    auto *sheet = new CVSheetColumn(content, actions, column);
    if (QWidget *row = sheet->actionsRow())
        row->setObjectName(u"map-glass-sheet-actions"_s);
    layout->addWidget(sheet, 1);
    auto *surface = new MapGlassSurface(column, {kSheetRadius, false, true, false});
    auto *theme = new MapGlassTheme(surface);
    theme->setObjectName(u"map-glass-sheet"_s);
    theme->setMaximumWidth(kSheetMaximumWidth);
    return theme;
}

QCoro::Task<QVariant> showMapGlassSheet(QWidget *context, CVBuilder content, CVBuilder actions,
                                        std::optional<double> maxHeightFraction)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("showMapGlassSheet: no Navigator above the context widget");
    QWidget *body = makeMapGlassSheetBody(std::move(content), std::move(actions));
    new CVSheetDepthLimit(body, navigator, maxHeightFraction.value_or(kDefaultMaximumDepth));
    SheetOptions options;
    options.routeName = u"map-glass-sheet"_s;
    return showModalSheet(context, body, options);
}
