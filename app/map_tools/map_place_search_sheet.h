#pragma once

#include "app/map_tools/map_place.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class MapPlaceSearch;
class QLabel;
class QLineEdit;
class CVButton;
class QVBoxLayout;

// "Go to a place": an address or decimal coordinates, up to five places
// found, and the one tapped closes the sheet with it. Only the latest search
// counts: editing the field or a new search drops the one in flight.
class MapPlaceSearchSheet : public QWidget
{
    Q_OBJECT

public:
    MapPlaceSearchSheet(QString token, QUrl endpoint, QWidget *parent = nullptr);
    ~MapPlaceSearchSheet() override;

    const QList<MapPlace> &results() const { return m_results; }
    bool searching() const { return m_searching; }

    QCoro::Task<> _submit();

private:
    void edited();
    void refresh();

    QString m_token;
    MapPlaceSearch *m_search = nullptr;
    QList<MapPlace> m_results;
    std::optional<QString> m_message;
    bool m_searching = false;
    quint64 m_generation = 0;
    QLineEdit *m_field = nullptr;
    CVButton *m_find = nullptr;
    QLabel *m_messageLabel = nullptr;
    QWidget *m_resultList = nullptr;
    QVBoxLayout *m_resultRows = nullptr;
};

// Shows the sheet over `context`: the place chosen, none when closed.
// `endpoint` is the map provider's origin for address look-ups.
QCoro::Task<std::optional<MapPlace>> showMapPlaceSearch(QWidget *context, QString mapboxToken,
                                                        QUrl endpoint);
