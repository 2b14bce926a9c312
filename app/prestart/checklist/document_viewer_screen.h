#pragma once

#include "app/prestart/cache/document_cache.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QUrl>
#include <QWidget>

class CVButton;
class QImage;
class QLabel;
class QPdfDocument;
class QPdfPageRenderer;
class QPdfView;
class QStackedLayout;

// One guide document to read during a pre-start: the cached copy, else a
// download, in a PDF view with the pages one below the other. Once a page
// has rendered with something on it, "I have read this" closes the route
// with true; leaving otherwise gives no result. A file that does not open,
// or whose every page renders blank, is deleted, so that the next open
// downloads it again.
class DocumentViewerScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kNotDownloaded = QStringLiteral(
        "This document has not been downloaded to your device yet, and it cannot be fetched "
        "right now. Connect to the internet once and it will be kept for offline use.");
    // Whether a rendered page shows nothing: one colour all over.
    static bool isBlank(const QImage &page);

    static inline const QString kNotOpened = QStringLiteral(
        "This document could not be opened. It will be downloaded again next time you have "
        "signal.");

    DocumentViewerScreen(CachedDocument document, DocumentCache cache, QUrl base,
                         QWidget *parent = nullptr);
    ~DocumentViewerScreen() override;

private:
    void open();
    void showOpened(std::optional<QString> file, int generation);
    // The document finished loading (or failed to).
    void loaded(const QString &file, int generation);
    // Renders page `page` small, off the UI thread, to see that it shows.
    void checkRendered(const QString &file, int page, int generation);
    void failed(const QString &file, int generation);
    void showState();

    CachedDocument m_document;
    DocumentCache m_cache;
    QUrl m_base;
    int m_generation = 0;
    bool m_loading = true;
    bool m_readable = false;
    QString m_message;
    QPdfDocument *m_pdf = nullptr;
    QPdfPageRenderer *m_renderer = nullptr;
    QPdfView *m_view = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_failure = nullptr;
    QWidget *m_pages = nullptr;
    QLabel *m_failureText = nullptr;
    CVButton *m_read = nullptr;
};
