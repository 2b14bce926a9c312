#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QFileDialog;

// The file dialogs of the map files channel, behind an interface so that
// tests can answer them without a user.
class MapFileDialogs
{
public:
    virtual ~MapFileDialogs() = default;

    // Where the user chose to save, proposing `proposedName`; none when they
    // cancelled. The dialog is modal to `parent`, or a window of its own
    // without one.
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QPointer<QWidget> parent,
                                                               QString proposedName)
        = 0;
    // One existing CSV or XLSX file the user chose; none when they cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSpreadsheet(QPointer<QWidget> parent) = 0;
};

// The desktop's file dialogs through QFileDialog, shown without blocking the
// event loop. A dialog whose window goes away counts as cancelled.
class QtMapFileDialogs : public QObject, public MapFileDialogs
{
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<std::optional<QString>> chooseSavePath(QPointer<QWidget> parent,
                                                       QString proposedName) override;
    QCoro::Task<std::optional<QString>> chooseSpreadsheet(QPointer<QWidget> parent) override;

Q_SIGNALS:
    // Each dialog once it is open.
    void dialogShown(QFileDialog *dialog);

private:
    QCoro::Task<std::optional<QString>> run(QFileDialog *dialog);
};
