#include "app/prestart/checklist/prestart_scaffold.h"

#include "app/widgets/cv.h"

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
    column->addWidget(body, 1);
    if (bottomBar)
        column->addWidget(bottomBar);
}

void PrestartScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background.value_or(CV::surface(this)));
}
