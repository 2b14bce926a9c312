#pragma once

#include "app/maintenance/data/maintenance_section.h"
#include "app/maintenance/maintenance_layout.h"

#include <QWidget>

#include <functional>

// The section navigation in its three forms: a 196-wide sidebar, a 76-wide
// icon rail or a 72-high bottom bar. Painted; a click chooses a section.
class MaintenanceNavigation : public QWidget
{
    Q_OBJECT

public:
    explicit MaintenanceNavigation(QWidget *parent = nullptr);

    void setForm(MaintenanceNavigationForm form);
    MaintenanceNavigationForm form() const { return m_form; }
    void setSection(MaintenanceSection section);

    std::function<void(MaintenanceSection section)> onSelect;

    // Where a section's destination lies.
    QRect destinationRect(MaintenanceSection section) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    MaintenanceNavigationForm m_form = MaintenanceNavigationForm::rail;
    MaintenanceSection m_section = MaintenanceSection::orders;
};
