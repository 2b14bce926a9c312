#include "app/storage/serial_file_chain.h"

#include "toolkit/foundation/latch.h"

#include <QHash>

namespace {

QHash<QString, std::shared_ptr<Latch<void>>> &tails()
{
    static QHash<QString, std::shared_ptr<Latch<void>>> table;
    return table;
}

} // namespace

SerialFileChain::Turn::Turn(QString path, std::shared_ptr<Latch<void>> tail)
    : m_path(std::move(path))
    , m_tail(std::move(tail))
{ }

SerialFileChain::Turn::~Turn()
{
    m_tail->complete();
    const auto found = tails().constFind(m_path);
    if (found != tails().cend() && found.value() == m_tail)
        tails().remove(m_path);
}

QCoro::Task<std::unique_ptr<SerialFileChain::Turn>> SerialFileChain::turn(QString path)
{
    std::shared_ptr<Latch<void>> before = tails().value(path);
    std::shared_ptr<Latch<void>> mine = Latch<void>::create();
    tails().insert(path, mine);
    // The turn exists before the wait, so that a waiter whose task is
    // dropped still hands the chain on.
    auto turn = std::make_unique<Turn>(path, mine);
    // A tail only ever completes, so waiting on it cannot throw.
    if (before && !before->isDone())
        co_await Latch<void>::wait(before);
    co_return turn;
}

int SerialFileChain::activePaths()
{
    return int(tails().size());
}
