#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AssetHistoryScreen;
class LiveMapApi;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Email trips and stops": the recipients and the attachment's format.
// "Send PDF" / "Send Excel" closes it with the trimmed recipients, and does
// nothing while there are none.
class HistoryEmailDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HistoryEmailDialog(QString format, QWidget *parent = nullptr);

    const QString &format() const { return m_format; }
    const std::optional<QString> &recipients() const { return m_recipients; }
    void setFormat(const QString &format);
    void send();

private:
    QString m_format;
    std::optional<QString> m_recipients;
    QLineEdit *m_field = nullptr;
    QComboBox *m_attachment = nullptr;
    QPushButton *m_send = nullptr;
};

// The history screen's export menu: one export at a time, handed to
// HistoryExports with what the screen shows. A load, the screen turning
// inactive and the end of the session advance the export generation, so
// that an older export neither saves nor reports.
class HistoryExportActions : public QObject
{
    Q_OBJECT

public:
    static const QStringList kFormats;

    HistoryExportActions(QPointer<LiveMapApi> api, AssetHistoryScreen *screen);

    bool exporting() const { return m_exporting; }
    // How far the CSV of the running export has been built, from 0 to 1;
    // none before it starts and for the other formats.
    std::optional<double> progress() const { return m_progress; }
    quint64 generation() const { return m_generation; }
    // Not loading, no export running, and a history with a record or a stop.
    bool available() const;
    // "pdf", "excel", "csv" or "email".
    QCoro::Task<> _export(QString format);
    // Between two asks for pending trip summaries (tests shorten it).
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

Q_SIGNALS:
    void exportingChanged();
    void progressChanged();

private:
    void stop();
    void setExporting(bool exporting);
    void setProgress(std::optional<double> progress);
    bool current(quint64 generation) const;

    QPointer<LiveMapApi> m_api;
    QPointer<AssetHistoryScreen> m_screen;
    QPointer<HistoryEmailDialog> m_emailDialog;
    bool m_exporting = false;
    std::optional<double> m_progress;
    quint64 m_generation = 0;
    std::chrono::milliseconds m_pollInterval {2000};
};
