/*
 * Constructs the workspace state, moving the by-value options into the member that options()
 * exposes.
 */
#include "app/webview/webview_shell_state.h"

WebviewShellState::WebviewShellState(WebviewShellOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{ }

WebviewShellState::~WebviewShellState() = default;

void WebviewShellState::openTab(const QUrl &, bool) { }
