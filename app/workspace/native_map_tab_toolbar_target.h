#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class NativeMapTabToolbarController;

// The empty place a map tab's chip keeps for the docked toolbar. It
// measures where it shows in its window whenever it or an ancestor moves,
// resizes, shows or hides, and tells the controller when that changed.
class NativeMapTabToolbarTarget : public QWidget
{
    Q_OBJECT
public:
    explicit NativeMapTabToolbarTarget(NativeMapTabToolbarController *controller,
                                       QWidget *parent = nullptr);
    ~NativeMapTabToolbarTarget() override;

    void setController(NativeMapTabToolbarController *controller);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followGeometry(const QEvent *event);
    void watchAncestors();
    void scheduleMeasure();
    void measure();

    QPointer<NativeMapTabToolbarController> m_controller;
    QList<QPointer<QWidget>> m_watched;
    std::optional<QRectF> m_last;
    bool m_measureScheduled = false;
};
