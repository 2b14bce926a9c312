#pragma once

class MaintenanceEvidenceScreen;
class QWidget;

// The evidence screen's tools, one column each over the screen's state;
// their controls call back into the screen for what they do.
QWidget *maintenanceEvidencePhotos(MaintenanceEvidenceScreen *screen, QWidget *parent);
QWidget *maintenanceEvidenceDocuments(MaintenanceEvidenceScreen *screen, QWidget *parent);
QWidget *maintenanceEvidenceNotes(MaintenanceEvidenceScreen *screen, QWidget *parent);
QWidget *maintenanceEvidenceGuideTools(MaintenanceEvidenceScreen *screen, QWidget *parent);
