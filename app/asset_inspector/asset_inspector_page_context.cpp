/*
 * Folds the mute flag and the application's foreground state into one activity state. Both sources
 * go through the same update, which signals only when the combined result flips: unmuting in the
 * background emits nothing.
 */
#include "app/asset_inspector/asset_inspector_page_context.h"

#include "app/desktop/app_lifecycle.h"

AssetInspectorPageState::AssetInspectorPageState(QObject *parent)
    : QObject(parent)
    , m_foreground(AppLifecycle::instance().resumed())
{
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            [this](bool resumed) { update(m_muted, resumed); });
}

void AssetInspectorPageState::setMuted(bool muted)
{
    update(muted, m_foreground);
}

void AssetInspectorPageState::update(bool muted, bool foreground)
{
    const bool was = active();
    m_muted = muted;
    m_foreground = foreground;
    if (active() != was)
        Q_EMIT activeChanged(active());
}
