#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class DashcamIconLabel;
class DashcamMediaViewer;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One capture of the camera library: its summary as one tap target, and
// below it, while open, the preview (the media viewer for a received file,
// else a card saying why there is none) with the trigger time, the clip's
// length and "Show capture location". Kept across refreshes that still list
// the item, so an open viewer keeps its download and its place in the clip.
class DashcamLibraryRow : public QFrame
{
public:
    struct Actions
    {
        std::function<void()> toggle;
        std::function<void()> showLocation;
        // The viewer of a received file; the row takes it over.
        std::function<DashcamMediaViewer *(const DashcamMedia &)> makeViewer;
    };

    DashcamLibraryRow(const DashcamMedia &media, Actions actions, QWidget *parent = nullptr);

    const DashcamMedia &media() const { return m_media; }
    DashcamMediaViewer *viewer() const { return m_viewer; }

    // The item as the latest reply lists it; `open`: its preview shows,
    // `active`: the panel is active, which its viewer follows.
    void update(const DashcamMedia &media, bool open, bool active);

private:
    void updatePreview(bool open, bool active);
    QWidget *statusCard();
    void refreshDetails();

    Actions m_actions;
    DashcamMedia m_media;
    QPushButton *m_tap = nullptr;
    DashcamIconLabel *m_kind = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_state = nullptr;
    DashcamIconLabel *m_chevron = nullptr;
    QPointer<QWidget> m_preview;
    QPointer<DashcamMediaViewer> m_viewer;
    QVBoxLayout *m_details = nullptr;
};
