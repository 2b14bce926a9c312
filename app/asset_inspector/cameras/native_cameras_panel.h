#pragma once

#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/cameras/dashcam_panel_state.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CVIconButton;
class DashcamCaptureForm;
class DashcamLibraryRow;
class DashcamRequestsView;
class NativeDashcamApi;
class QBoxLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

// The cameras tab: the asset's camera library, filtered by media and camera
// and paged, each capture a row that opens into an inline preview played by
// the media viewer, and beside it the asset's capture requests. It loads
// only while its page is active (tab shown, app in front), refreshes every
// 20 s while the library is usable, and drops every result of an older load,
// session or asset. Rows, and an open viewer, survive a refresh that still
// lists their item.
class NativeCamerasPanel : public QWidget
{
    Q_OBJECT

public:
    // `touch`: targets sized for a finger (taller view tabs and filter
    // fields); the live map is used with a pointer.
    explicit NativeCamerasPanel(AssetInspectorPageContext context, bool touch = false,
                                QWidget *parent = nullptr);
    ~NativeCamerasPanel() override;

    // New host inputs: another api, website user, asset or client forgets
    // everything but the filter and loads the first page; the same change
    // nothing.
    void setContext(AssetInspectorPageContext context);

    const std::optional<DashcamLibrary> &library() const { return m_state.library(); }
    const std::optional<QString> &error() const { return m_state.error(); }
    const DashcamPanelState &state() const { return m_state; }

    QCoro::Task<> _load();

protected:
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    // Where a capture was taken; sent only after the review was verified
    // still current.
    void showLocation(double latitude, double longitude);

private:
    bool _active() const;
    bool _current(DashcamPanelState::LoadTicket ticket) const;
    void _activeChanged(bool active);
    QCoro::Task<std::shared_ptr<NativeDashcamApi>> _source(quint64 sourceGeneration);
    void _invalidate();
    void _schedulePoll();
    void _revealNavigation();
    void _filter(std::optional<DashcamMediaType> mediaType, std::optional<DashcamSource> source);
    void _page(bool forward);
    void _toggleMedia(const QString &mediaId);
    QCoro::Task<> _showLocation(DashcamMedia media);
    void _mediaError(const LiveMapException &error);
    QCoro::Task<> _submitCapture(DashcamCaptureDraft draft);
    void _showRequests(bool requests);
    // What the viewer of an item calls: the client of the source generation
    // the viewer was made in, gone once that generation is.
    static std::shared_ptr<NativeDashcamApi> clientOf(const QPointer<NativeCamerasPanel> &panel,
                                                      quint64 source);
    static QCoro::Task<DashcamMediaFile> downloadFor(QPointer<NativeCamerasPanel> panel,
                                                     quint64 source, LiveMapAsset asset,
                                                     DashcamMedia media);
    static QCoro::Task<void> verifyFor(QPointer<NativeCamerasPanel> panel, quint64 source);

    void buildHeader(QVBoxLayout *column);
    QWidget *buildLibraryView();
    void render();
    void renderMessage();
    void renderRows();
    void layoutFilters();
    // Scrolls the enclosing page so that `row` starts at the top of the
    // view, or as near as the page allows.
    void revealRow(QWidget *row);
    void revealStep(double progress);
    QWidget *message(const QString &icon, const QString &title, const QString &text, bool retry,
                     QWidget *parent);

    AssetInspectorPageContext m_context;
    bool m_touch = false;
    bool m_wasActive = false;
    DashcamPanelState m_state;
    std::shared_ptr<NativeDashcamApi> m_api;
    QTimer *m_pollTimer = nullptr;
    QVariantAnimation *m_reveal = nullptr;
    QPointer<QScrollArea> m_revealScroll;
    QPointer<QWidget> m_revealRow;
    int m_revealFrom = 0;

    QScrollArea *m_navigation = nullptr;
    QPushButton *m_libraryTab = nullptr;
    QPushButton *m_requestsTab = nullptr;
    QWidget *m_title = nullptr;
    CVIconButton *m_refresh = nullptr;
    QWidget *m_checking = nullptr;
    QVBoxLayout *m_messageSlot = nullptr;
    QPointer<QWidget> m_message;
    QWidget *m_usable = nullptr;
    QLabel *m_legacy = nullptr;
    DashcamCaptureForm *m_captureForm = nullptr;
    QLabel *m_notice = nullptr;
    QProgressBar *m_refreshBar = nullptr;
    DashcamRequestsView *m_requestsView = nullptr;
    QWidget *m_libraryView = nullptr;
    QBoxLayout *m_filterRow = nullptr;
    QComboBox *m_mediaFilter = nullptr;
    QComboBox *m_cameraFilter = nullptr;
    QLabel *m_heading = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QHash<QString, DashcamLibraryRow *> m_rowsById;
    QPointer<QWidget> m_emptyCard;
    QVBoxLayout *m_emptySlot = nullptr;
    QWidget *m_pager = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
};
