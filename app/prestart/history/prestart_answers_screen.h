#pragma once

#include "app/prestart/history/prestart_history_records.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QListView;
class AnswersPageModel;

// One line of the answers page as it is painted: a row of a card.
struct AnswersRow
{
    enum class Kind { field, image, banner, answer, note, heading };
    Kind kind = Kind::field;
    // field: label and value; image: path and label; banner, note, heading:
    // text; answer: the answer with its title, fault and description.
    QString label;
    QString value;
    QString path;
    QJsonObject answer;
    // Where the row sits in its card.
    bool cardStart = false;
    bool cardEnd = false;
};

// What the page shows of `record`: the summary, the photo notice, every
// answer with its photos and the documents; photos and the signature only
// when they can be loaded.
QList<AnswersRow> answersPageRows(const QJsonObject &record, bool loadsMedia);

// The photos and the signature of one page: fetched while their row lies
// within a screen of the view, at most four at a time, kept in memory only.
class ProtectedImages : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxLoads = 4;
    enum class State { idle, loading, loaded, failed, undecodable };

    explicit ProtectedImages(PrestartMediaLoader loader, QObject *parent = nullptr);

    State state(const QString &path) const;
    QImage image(const QString &path) const { return m_images.value(path); }
    void want(const QStringList &paths);
    void retry(const QString &path);
    int running() const { return m_running; }

Q_SIGNALS:
    void changed(const QString &path);

private:
    void pump();
    static QCoro::Task<> load(QPointer<ProtectedImages> self, QString path);

    PrestartMediaLoader m_loader;
    QHash<QString, State> m_states;
    QHash<QString, QImage> m_images;
    QStringList m_waiting;
    int m_running = 0;
};

// One past pre-start from the platform, read only: who, which asset, the
// outcome, times, meters, every answer with its photos, the documents.
class PrestartAnswersScreen : public QWidget
{
    Q_OBJECT

public:
    PrestartAnswersScreen(QJsonObject record, PrestartMediaLoader loadMedia = {},
                          std::function<void()> onClose = {}, std::function<void()> onRefresh = {},
                          QWidget *parent = nullptr);
    ~PrestartAnswersScreen() override;

    const QList<AnswersRow> &rows() const;
    ProtectedImages *images() const { return m_images; }
    QListView *list() const { return m_list; }
    // Asks for the images within a screen of the view.
    void loadVisibleImages();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QJsonObject m_record;
    ProtectedImages *m_images = nullptr;
    AnswersPageModel *m_model = nullptr;
    QListView *m_list = nullptr;
};

// A list row's detail, loaded, then shown on the answers page; a failure
// offers "Retry".
class ServerHistoryDetailLoaderScreen : public QWidget
{
    Q_OBJECT

public:
    ServerHistoryDetailLoaderScreen(QJsonObject row, PrestartDetailLoader loadDetail,
                                    PrestartMediaLoader loadMedia = {}, QWidget *parent = nullptr);

    PrestartAnswersScreen *answers() const { return m_answers; }

private:
    void load();
    static QCoro::Task<> loadWith(QPointer<ServerHistoryDetailLoaderScreen> self);
    void showWaiting(bool loading);

    QJsonObject m_row;
    PrestartDetailLoader m_loadDetail;
    PrestartMediaLoader m_loadMedia;
    QWidget *m_page = nullptr;
    PrestartAnswersScreen *m_answers = nullptr;
};

// A page of its own for loading or a failure: "Pre-start" over a spinner,
// or the message with "Retry".
QWidget *historyWaitingPage(const QString &title, bool loading, const QString &message,
                            std::function<void()> onRetry, QWidget *parent);
