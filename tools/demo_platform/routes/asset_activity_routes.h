#pragma once

class Router;
class DemoState;

// An asset's activity journal, "/map-view/native-asset-activity/".
void registerAssetActivityRoutes(Router &router, DemoState &state);
