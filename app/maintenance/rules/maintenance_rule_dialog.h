#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The card every rule dialog draws itself on: the theme's card colour with
// rounded corners, the content laid out inside with 24 of inset.
class MaintenanceRuleDialogCard : public QWidget
{
    Q_OBJECT

public:
    explicit MaintenanceRuleDialogCard(QWidget *parent = nullptr);

    // Closes the dialog with `value`; a null value is a dismissal.
    void close(const QVariant &value = {});

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Shows `card` as a modal dialog of the navigator above `context`, in the
// app and maintenance themes; the value it closed with, null when dismissed.
// `dismissible`: whether a click outside or Escape closes it.
QCoro::Task<QVariant> showMaintenanceRuleDialog(QWidget *context, MaintenanceRuleDialogCard *card,
                                                QString routeName, bool dismissible = true);
