#pragma once

#include "app/native_account/native_account_section_data.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CVButton;
class NativeAccountApi;
class NativeAccountTransport;
class QVBoxLayout;

// One of My account's sections read from a page of its own (permissions,
// qualifications, driver IDs, history), listed as cards: rows are added
// and edited in the section editor and removed here after a question; a
// row's document and the pre-start history download go to the host. A
// Refresh action reloads (nothing while a removal runs). Every load and
// change drops its result once a later one started or the view went.
class NativeAccountSectionView : public QWidget
{
    Q_OBJECT

public:
    using OpenDocument = std::function<void(const QUrl &)>;

    // `api` is My account's client, whose transport the view talks through;
    // starts loading at once.
    NativeAccountSectionView(std::shared_ptr<NativeAccountApi> api, NativeAccountSection section,
                             OpenDocument onOpenDocument, QWidget *parent = nullptr);
    ~NativeAccountSectionView() override;

    NativeAccountSection section() const { return m_section; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<NativeAccountSectionData> &data() const { return m_data; }

    QCoro::Task<void> load();
    // Refresh: a load, unless a removal runs.
    void refresh();
    // "Add …", or "Edit"/"Extend" with a row: opens the editor and reloads
    // once it saved.
    QCoro::Task<void> edit(std::optional<NativeAccountSectionRecord> record = std::nullopt);
    // Asks, then removes the row; does nothing for a row without its id.
    QCoro::Task<void> remove(NativeAccountSectionRecord record);
    // The pre-start history download's address.
    QUrl historyDownloadUrl() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void show();
    QWidget *actionRow(QWidget *parent);
    QWidget *recordCard(const NativeAccountSectionRecord &record, QWidget *parent);

    std::shared_ptr<NativeAccountApi> m_api;
    std::shared_ptr<NativeAccountTransport> m_transport;
    NativeAccountSection m_section;
    OpenDocument m_onOpenDocument;
    std::optional<NativeAccountSectionData> m_data;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_busy = false;
    int m_generation = 0;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
};
