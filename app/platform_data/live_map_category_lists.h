#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QVarLengthArray>

namespace detail {

// The "categories" lists that a fleet reply's assets have had, by their
// text: the assets of a fleet fall in a few categories, and an asset whose
// list reads as an earlier one does shares that one's ids, checked and made
// already.
class LiveMapCategoryLists
{
public:
    explicit LiveMapCategoryLists(const QByteArray &reply)
        : m_end(reply.constData() + reply.size())
    { }

    // The ids of a list whose text, from its "[" on, is the text at `start`
    // in the reply: a list ends where its text does, so it is that list.
    const QList<QJsonValue> *find(const char *start) const;
    // `text` lies in the reply and has been checked.
    void add(QByteArrayView text, const QList<QJsonValue> &ids);

private:
    // Enough for the categories of most fleets; the oldest list gives way.
    static constexpr qsizetype kKept = 8;
    struct Known
    {
        QByteArrayView text;
        QList<QJsonValue> ids;
    };

    const char *m_end;
    QVarLengthArray<Known, kKept> m_known;
    qsizetype m_added = 0;
};

} // namespace detail
