#pragma once

#include "app/map_tools/map_geofence_alert_form.h"
#include "app/platform_data/live_map_asset.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class NativeMapTools;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The geofence alert editor: its name, the clients, customers, sites and
// assets it applies to, the standalone circles it watches, and its
// recipients. Without "geofence_manage" it only shows the alert. Save sends
// the change through the tools and closes the dialog (with true) once the
// platform confirmed it; a failure keeps it open with the tools' error.
class MapAlertEditor : public QWidget
{
    Q_OBJECT

public:
    MapAlertEditor(NativeMapTools &tools, QList<LiveMapAsset> assets,
                   std::optional<QJsonObject> alert, QWidget *parent = nullptr);

    const MapGeofenceAlertForm &form() const { return m_form; }

    QCoro::Task<> _save();
    // Picks the targets of kind `index` (or, for -1, the linked circles).
    QCoro::Task<> _pick(int index);
    QCoro::Task<> _chooseRecipients();

private:
    MapChoices optionsOf(int index) const;
    QStringList &selectionOf(int index);
    QPushButton *selectionField(QVBoxLayout *layout, int index, const QString &key);
    void refresh();
    bool canManage() const;

    QPointer<NativeMapTools> m_tools;
    QList<LiveMapAsset> m_assets;
    MapGeofenceAlertForm m_form;
    bool m_saving = false;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QPlainTextEdit *m_emails = nullptr;
    QLabel *m_emailsError = nullptr;
    // The four target kinds, then the linked circles.
    QList<QPushButton *> m_fields;
    QPushButton *m_recipients = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_saveButton = nullptr;
};

// Opens the editor over `context` for a new alert (none) or the given one;
// true when a save was confirmed.
QCoro::Task<bool> showMapAlertEditor(QWidget *context, NativeMapTools &tools,
                                     QList<LiveMapAsset> assets, std::optional<QJsonObject> alert);
