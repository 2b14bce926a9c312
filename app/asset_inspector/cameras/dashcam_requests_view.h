#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The asset's recent capture requests with their progress, newest first as
// given, or a card saying there are none yet.
class DashcamRequestsView : public QWidget
{
    Q_OBJECT

public:
    explicit DashcamRequestsView(QWidget *parent = nullptr);

    void setRequests(const QList<DashcamCaptureRequest> &requests);

private:
    QWidget *requestCard(const DashcamCaptureRequest &request);

    QVBoxLayout *m_layout = nullptr;
};
