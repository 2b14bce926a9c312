#pragma once

#include "app/map_tools/map_geofence_form.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class NativeMapTools;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The geofence editor: name, radius, centre and, for a new circle, the
// alert that will own it or its client. Without "geofence_manage" it only
// shows the circle. Save sends the change through the tools and closes the
// dialog (with true) once the platform confirmed it; a failure keeps it
// open with the tools' error.
class MapGeofenceEditor : public QWidget
{
    Q_OBJECT

public:
    MapGeofenceEditor(NativeMapTools &tools, MapGeofenceForm form, QWidget *parent = nullptr);

    const MapGeofenceForm &form() const { return m_form; }
    bool saving() const { return m_saving; }

    QCoro::Task<> _save();

private:
    struct Field
    {
        QLineEdit *edit = nullptr;
        QLabel *error = nullptr;
    };

    Field addField(QVBoxLayout *layout, const QString &key, const QString &label,
                   const QString &text, const QString &help = {});
    void refresh();
    void fillOwners();
    void readFields();
    void showErrors(const MapGeofenceForm::Errors &errors);
    bool canManage() const;

    QPointer<NativeMapTools> m_tools;
    MapGeofenceForm m_form;
    bool m_saving = false;
    Field m_name;
    Field m_radius;
    Field m_latitude;
    Field m_longitude;
    QComboBox *m_owner = nullptr;
    QLabel *m_clientLabel = nullptr;
    QComboBox *m_client = nullptr;
    QLabel *m_clientError = nullptr;
    QLabel *m_ownership = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_saveButton = nullptr;
};

// Opens the editor over `context` for a new circle (no zone) or the given
// one; true when a save was confirmed.
QCoro::Task<bool> showMapGeofenceEditor(QWidget *context, NativeMapTools &tools, LatLng centre,
                                        std::optional<QString> clientId, double radiusMetres,
                                        std::optional<MapGeofence> zone = std::nullopt);
