/*
 * Builds the shared look of the pre-start pages: a frame that stacks bars around a stretching
 * body, and helpers that style labels, buttons and the app bar. Colours handed to a widget are set
 * through followPrestartTheme, so they are set again when the theme changes, while the frame looks
 * its own up on each paint.
 */
#include "app/prestart/checklist/prestart_scaffold.h"

#include "app/desktop/macos_app_bar.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

PrestartScaffold::PrestartScaffold(QWidget *body, QWidget *appBar, std::optional<QColor> background,
                                   QWidget *bottomBar, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (appBar)
        column->addWidget(appBar);
    // The stretch of 1 gives the body the height the bars leave over.
    column->addWidget(body, 1);
    if (bottomBar)
        column->addWidget(bottomBar);
}

void PrestartScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background.value_or(CV::surface(this)));
}

void followPrestartTheme(QWidget *widget, std::function<void()> apply)
{
    // Runs before the move below, which may leave `apply` empty.
    apply();
    new CVThemeDependency(widget, std::move(apply));
}

// A weight or size of 0 keeps the style's own. Both are fixed at creation; the theme hook renews
// the colour alone.
QLabel *prestartLabel(PrestartTextRole role, const QString &text, QWidget *parent, int weight,
                      qreal size)
{
    CVTextStyle style = role(parent);
    if (weight)
        style.weight = weight;
    if (size > 0)
        style.size = size;
    QLabel *label = style.label(text, parent);
    followPrestartTheme(label, [label, role] {
        QPalette palette = label->palette();
        // Read at the label itself, whose theme can differ from that of the parent it was created
        // with.
        palette.setColor(QPalette::WindowText, role(label).colour);
        label->setPalette(palette);
    });
    return label;
}

CVButton *prestartTextButton(const QString &label, std::function<void()> action, QWidget *parent)
{
    auto *button = new CVButton(label, std::move(action), parent);
    button->setQuiet(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

void stylePrestartAppBar(MacosAppBar *bar)
{
    bar->setForegroundColour(Qt::white);
    followPrestartTheme(bar, [bar] { bar->setBackgroundColour(CV::headerColour(bar)); });
}
