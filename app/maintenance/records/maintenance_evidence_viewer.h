#pragma once

#include "app/maintenance/records/maintenance_evidence_file.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPdfDocument;
class QPdfView;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

// One file from the maintenance server on a page of its own: a PDF, pages
// one under the other (Ctrl and the wheel zoom), or an image fitted in a
// pan-and-zoom view, decoded on a worker while the progress bar runs, with
// "Save file" through the host's save panel. It may be left while a save
// runs; the save still reports its end.
class MaintenanceEvidenceViewer : public QWidget
{
    Q_OBJECT

public:
    // `onSavingChanged` hears true when a save starts and false when it
    // ends, once each per save.
    MaintenanceEvidenceViewer(MaintenanceEvidenceFile file,
                              std::function<void(bool saving)> onSavingChanged,
                              QWidget *parent = nullptr);
    ~MaintenanceEvidenceViewer() override;

    const MaintenanceEvidenceFile &file() const { return m_file; }
    bool saving() const { return m_saving; }
    // An image is being decoded.
    bool decoding() const { return m_decoding; }
    const std::optional<QString> &error() const { return m_error; }
    // The pages of a PDF once it is open; 0 before, for a failed one and
    // for an image.
    int pdfPageCount() const;
    // The decoded image; null while decoding, when it could not be shown and
    // for a PDF.
    const QImage &image() const;

    QCoro::Task<void> save();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void pdfFailed();
    QCoro::Task<void> showImage();

    MaintenanceEvidenceFile m_file;
    std::function<void(bool)> m_onSavingChanged;
    bool m_saving = false;
    bool m_decoding = false;
    std::optional<QString> m_error;
    QBuffer m_buffer;
    QPdfDocument *m_pdf = nullptr;
    QPdfView *m_pdfView = nullptr;
    QToolButton *m_save = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorText = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_imageView = nullptr;
    QImage m_image;
};

// Decodes `bytes` as an image, refusing pictures of more than 40 million
// pixels before any of them is allocated; null when it cannot.
QImage maintenanceEvidenceImage(const QByteArray &bytes);

// Pushes the viewer of `file` over the navigator above `context` and ends
// when it is left.
QCoro::Task<void> showMaintenanceEvidenceViewer(QWidget *context, MaintenanceEvidenceFile file,
                                                std::function<void(bool saving)> onSavingChanged);
