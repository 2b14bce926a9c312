/*
 * Paints the rounded card for rule dialogs, closes it through the navigator above it, and shows it
 * modally inside a themed host, handing back the value it was popped with.
 */
#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QPainter>

MaintenanceRuleDialogCard::MaintenanceRuleDialogCard(QWidget *parent)
    : QWidget(parent)
{ }

void MaintenanceRuleDialogCard::close(const QVariant &value)
{
    // Without a navigator above the card nothing is popped and the value is dropped.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(value);
}

void MaintenanceRuleDialogCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::cardColour(this));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

QCoro::Task<QVariant> showMaintenanceRuleDialog(QWidget *context, MaintenanceRuleDialogCard *card,
                                                QString routeName, bool dismissible)
{
    auto *host = new CVThemeHost(nullptr, false);
    // Same radius as the card drawn in paintEvent(), so the corners line up.
    host->setCornerRadius(16);
    host->setChild(card);
    applyMaintenanceTheme(host);
    DialogOptions options;
    options.routeName = std::move(routeName);
    options.barrierDismissible = dismissible;
    const QVariant value = co_await showModalDialog(context, host, options);
    co_return value;
}
