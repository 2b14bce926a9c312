#pragma once

#include "app/widgets/cv_theme_host.h"

#include <QColor>
#include <QWidget>

#include <utility>

#include <optional>

// The page frame of the pre-start screens: an optional app bar on top, an
// optional bottom bar, the body between them, on a background colour (the
// theme's surface unless given).
class PrestartScaffold : public QWidget
{
    Q_OBJECT

public:
    PrestartScaffold(QWidget *body, QWidget *appBar = nullptr,
                     std::optional<QColor> background = std::nullopt, QWidget *bottomBar = nullptr,
                     QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_background;
};

// A pre-start page in a theme host of its own, built inside the host so
// that its theme tokens are the host's from the start. The screen's last
// constructor argument is its parent.
template<typename Screen, typename... Arguments>
CVThemeHost *themedPrestartPage(Arguments &&...arguments)
{
    auto *host = new CVThemeHost;
    host->setChild(new Screen(std::forward<Arguments>(arguments)..., host));
    return host;
}
