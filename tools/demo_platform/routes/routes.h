#pragma once

// Every feature registers its routes from one file of its own under routes/;
// DemoPlatform calls each function below once, in this order.

class DemoState;
class Router;

// "/app-logout/", "/app-exchange/", "/app-session/".
void registerSessionRoutes(Router &router, DemoState &state);
// "/", "/login/" and other plain platform pages.
void registerPagesRoutes(Router &router, DemoState &state);
