#pragma once

#include "app/widgets/cv_theme_host.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class CVButton;
class MacosAppBar;
class QLabel;
struct CVTextStyle;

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

// One of the theme's text styles (CV::heading, CV::body, CV::small), as it
// reads where a text sits.
using PrestartTextRole = CVTextStyle (*)(const QWidget *);

// Calls `apply` now and again whenever the theme in force at `widget`
// changes (a live switch, or the widget shown under another host): for the
// colours a widget is given rather than reads while painting.
void followPrestartTheme(QWidget *widget, std::function<void()> apply);

// A plain-text, word-wrapped label of `text` in `role`'s style (`weight` and
// `size` in place of the style's own when given) whose colour follows the
// theme.
QLabel *prestartLabel(PrestartTextRole role, const QString &text, QWidget *parent = nullptr,
                      int weight = 0, qreal size = 0);

// A text button: the app's quiet button, at its natural width (the app's
// buttons have no look without an outline). Disabled without an action.
CVButton *prestartTextButton(const QString &label, std::function<void()> action,
                             QWidget *parent = nullptr);

// White on the theme's header colour (translucent under glass), kept in
// step with the theme.
void stylePrestartAppBar(MacosAppBar *bar);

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
