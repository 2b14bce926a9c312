/*
 * Chooses colours for a widget by testing for glass first and the theme second, and reads the
 * desktop's motion preference. Nothing is cached here, so a colour already handed out doesn't
 * follow a later theme change.
 */
#include "app/asset_control/workspace/asset_control_workspace_look.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "app/widgets/cv.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "toolkit/engine/ui_engine.h"

QColor assetControlLink(const QWidget *context)
{
    // Must come before the theme test, or a light-theme widget under glass would get the paper
    // colour.
    if (CV::glassIsRenderable(context))
        return Qt::white;
    if (CV::of(context) == CVTheme::light)
        return CV::linkOnPaper();
    return CV::mix(CV::linkOnPaper(), Qt::white, 0.45);
}

QColor assetControlReadable(const QColor &colour, const QWidget *context)
{
    if (CV::glassIsRenderable(context))
        return Qt::white;
    if (CV::of(context) == CVTheme::light)
        return colour;
    // A channel at 100 moves 0.4 of the remaining 155, to 162.
    return CV::mix(colour, Qt::white, 0.4);
}

QColor assetControlToneColour(AssetControlTone tone, const QWidget *context)
{
    switch (tone) {
    case AssetControlTone::good:
        return AssetControlStyle::kGood;
    case AssetControlTone::warning:
        return AssetControlStyle::kWarning;
    case AssetControlTone::alarm:
        return AssetControlStyle::kAlarm;
    case AssetControlTone::neutral:
        break;
    }
    // Reached by neutral and by any value outside the enumerators; only this result depends on
    // context.
    return CV::muted(context);
}

bool assetControlReducedMotion()
{
    const UiEngine *engine = UiEngine::instance();
    const auto *accessibility = engine ? engine->plugin<DesktopAccessibility>() : nullptr;
    // With no engine or no plugin this yields false, so animations keep running.
    return accessibility && accessibility->reducedMotion();
}
