#pragma once
// The order in which the music list plays its rows, and the row playing.
// It knows item indices only (0 to Count − 1): a play order that holds each
// once, a current position in it (−1 for none) and a mode, 0 sequential or
// 1 random (any other value is kept and plays in sequence). Every rebuild
// of the order raises AfterReList.
//
// The random mode's partial shuffle draws uniform numbers in [0, 1) from a
// source given from outside: the program seeds one per run, tests give a
// fixed sequence.

#include "platform/Connectable.h"

#include <functional>
#include <vector>

namespace pagewright {

class PlayList : public virtual pw::IConnectable {
public:
    using RandomSource = std::function<double()>;
    // The largest capacity: the current position is a 16-bit number.
    static constexpr int32_t kMaxCapacity = 32767;

    // Draws from the process's source (seeded once per run).
    PlayList();
    explicit PlayList(RandomSource random);

    int32_t Count() const { return count_; }
    int32_t Max() const { return max_; }
    // Exchanges the places of two item indices in the order; sequential
    // mode reports done and changes nothing.
    bool ExchangeIndex(int32_t lIndexOriginalA, int32_t lIndexOriginalB);
    // Appends index Count and rebuilds; refused when full.
    bool Add();
    // Removes an item that is not current; the indices above it move down.
    bool Remove(int32_t lIndexOriginal);
    void ReList();
    int32_t PlayMode() const { return playMode_; }
    void LetPlayMode(int32_t value);
    // Makes the item current (−1: none); an absent item changes nothing.
    bool Play(int32_t lIndexOriginal);
    int32_t GetPlay() const;
    int32_t GetNext();
    int32_t GetPrev();

    // Sets the size (the capacity capped at kMaxCapacity), clears the
    // current item and rebuilds.
    void Init(int32_t lCount, int32_t lMax);
    // Whether the current position is the order's last one.
    bool IsAtLastPosition() const { return current_ >= 0 && current_ == count_ - 1; }
    // Moves item index a to b; the indices in between shift by one toward
    // a's old place, so each position keeps naming the item that moved with it.
    void MoveIndex(int32_t a, int32_t b);
    // The play order, for tests.
    const std::vector<int32_t>& order() const { return order_; }
    int32_t currentPosition() const { return current_; }

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

private:
    int32_t positionOf(int32_t index) const;
    void shuffle();

    RandomSource random_;
    std::vector<int32_t> order_;
    int32_t playMode_ = 0;
    int32_t current_ = 0;
    int32_t count_ = 0;
    int32_t max_ = 0;
    pw::EventSource events_;
};

}  // namespace pagewright
