#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class Navigator;
class SnackBarMessenger;

namespace corvessen {

// The library's entry routine. Returns once the root view has been handed to
// the engine's main view.
QCoro::Task<> main();

} // namespace corvessen

// The root application view: owns the app-wide frames that every route sits
// in (the snack-bar messenger and the navigator) and starts at the home route.
class CorvessenApp : public QWidget
{
    Q_OBJECT
public:
    explicit CorvessenApp(QWidget *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    SnackBarMessenger *messenger() const { return m_messenger; }

private:
    SnackBarMessenger *m_messenger = nullptr;
    Navigator *m_navigator = nullptr;
};
