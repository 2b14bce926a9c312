#include "app/live_map/screen/live_map_workspace.h"

#include "app/platform_data/live_map_api.h"

#include <QVBoxLayout>

LiveMapWorkspace::LiveMapWorkspace(LiveMapWorkspaceInputs inputs, LiveMapScreenOptions options,
                                   QWidget *parent)
    : QWidget(parent)
    , _api(inputs.createApi ? inputs.createApi() : nullptr)
{
    setObjectName(QStringLiteral("live-map-workspace"));
    inputs.screen.api = _api.get();
    m_screen = new LiveMapScreen(std::move(inputs.screen), std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
}

LiveMapWorkspace::~LiveMapWorkspace()
{
    // The screen goes before the client it uses.
    delete m_screen;
}
