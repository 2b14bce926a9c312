#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

template<typename T> class Latch;

// One write chain per file path, shared by every object of the process:
// turns on one path are given one at a time, in the order they were asked
// for, each once the one before has ended, whether its work succeeded or
// failed. The path's entry goes when its last turn ends.
//
//     const auto turn = co_await SerialFileChain::turn(path);
//     ... read, change and write the file ...
//     // the turn ends when `turn` goes out of scope
class SerialFileChain
{
public:
    class Turn
    {
    public:
        Turn(QString path, std::shared_ptr<Latch<void>> tail);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        QString m_path;
        std::shared_ptr<Latch<void>> m_tail;
    };

    static QCoro::Task<std::unique_ptr<Turn>> turn(QString path);

    // How many paths have a turn running or waiting, for tests.
    static int activePaths();
};
