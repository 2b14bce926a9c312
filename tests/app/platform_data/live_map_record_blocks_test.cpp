#include "app/platform_data/live_map_record_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using detail::asset::RecordBlocks;

template<std::size_t Alignment, std::size_t Size> struct alignas(Alignment) Piece
{
    char bytes[Size];
};

// One piece's room as its block's allocator gave it.
struct Taken
{
    std::uintptr_t at = 0;
    std::size_t size = 0;
    std::size_t alignment = 0;
    std::function<void()> giveBack;
};

template<class T> Taken take(RecordBlocks &blocks)
{
    RecordBlocks::Allocator<T> allocator = blocks.allocator<T>();
    T *room = allocator.allocate(1);
    return {reinterpret_cast<std::uintptr_t>(room), sizeof(T), alignof(T),
            [allocator, room]() mutable { allocator.deallocate(room, 1); }};
}

// Pieces of every alignment a record's parts may have, each after one that
// leaves the next place off its alignment: each is aligned, and follows the
// one before with no more room skipped than its alignment asks.
TEST(LiveMapRecordBlocksTest, PiecesOfEachAlignmentFollowEachOtherAligned)
{
    RecordBlocks blocks;
    blocks.reserve(4096);
    std::vector<Taken> taken;
    for (int round = 0; round < 3; ++round) {
        taken.push_back(take<Piece<1, 3>>(blocks));
        taken.push_back(take<Piece<2, 6>>(blocks));
        taken.push_back(take<Piece<1, 1>>(blocks));
        taken.push_back(take<Piece<4, 12>>(blocks));
        taken.push_back(take<Piece<1, 5>>(blocks));
        taken.push_back(take<Piece<8, 24>>(blocks));
        taken.push_back(take<Piece<1, 7>>(blocks));
        taken.push_back(take<Piece<16, 48>>(blocks));
        taken.push_back(take<Piece<1, 9>>(blocks));
        taken.push_back(take<Piece<64, 64>>(blocks));
    }
    for (std::size_t at = 0; at < taken.size(); ++at) {
        const Taken &piece = taken[at];
        EXPECT_EQ(piece.at % piece.alignment, 0u) << "piece " << at;
        if (at == 0)
            continue;
        const std::uintptr_t end = taken[at - 1].at + taken[at - 1].size;
        EXPECT_GE(piece.at, end) << "piece " << at;
        EXPECT_LT(piece.at - end, piece.alignment) << "piece " << at;
    }
    for (Taken &piece : taken)
        piece.giveBack();
}

} // namespace
