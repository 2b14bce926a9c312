#pragma once

#include "app/gauges/model/gauge_editor_state.h"

#include "app/platform_data/live_map_api.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

struct GaugeEditorInputs
{
    QPointer<LiveMapApi> api;
    QString assetId;
    // The asset's reference, else its name.
    QString assetTitle;
    GaugeLayoutDocument document;
    // The asset's current readings, read at each rebuild.
    std::function<QList<GaugeValue>()> readings;
    // The two-pane dialog; otherwise the full page.
    bool asDialog = false;
};

// "Customise gauges": which gauges of an asset show, which are pinned first,
// in what order and size, and the tier a save writes; saved and reset on
// the platform. A full page, or a two-pane dialog. A successful save closes
// it; while a save or reset runs every control is off and it cannot close.
class GaugeEditorScreen : public QWidget
{
    Q_OBJECT

public:
    explicit GaugeEditorScreen(GaugeEditorInputs inputs, QWidget *parent = nullptr);
    ~GaugeEditorScreen() override;

    GaugeEditorState &state() { return m_state; }
    bool asDialog() const { return m_inputs.asDialog; }
    QCoro::Task<> save();
    QCoro::Task<> reset(QString target);
    // Leaves the editor unless busy.
    void close();
    // Whether the reset menu is open (the dialog's).
    bool resetMenuOpen() const;
    // Rebuilds from the state.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPage();
    void buildDialog();
    void fillPinned(QVBoxLayout *column);
    void fillAvailable(QVBoxLayout *column, const QStringList &keys);
    QWidget *pinRow(int position, QWidget *parent);
    QWidget *availableRow(const QString &key, QWidget *parent);
    QComboBox *scopeChooser(QWidget *parent);
    void fillScopes();
    void clearColumn(QVBoxLayout *column);
    void setBusyLook();
    void placePanes();
    void edited();

    GaugeEditorInputs m_inputs;
    GaugeEditorState m_state;
    bool m_closed = false;
    QLineEdit *m_filter = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_explanation = nullptr;
    QVBoxLayout *m_pinned = nullptr;
    QVBoxLayout *m_available = nullptr;
    QComboBox *m_scope = nullptr;
    QWidget *m_resets = nullptr;
    QList<QPushButton *> m_buttons;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveSettings = nullptr;
    QPushButton *m_reset = nullptr;
    QMenu *m_resetMenu = nullptr;
    QWidget *m_panes = nullptr;
    QWidget *m_availablePane = nullptr;
    QWidget *m_shownPane = nullptr;
    QWidget *m_back = nullptr;
};
