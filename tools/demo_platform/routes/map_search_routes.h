#pragma once

class Router;
class DemoState;

// The outside map service's reverse geocoding and fuel-station search.
void registerMapSearchRoutes(Router &router, DemoState &state);
