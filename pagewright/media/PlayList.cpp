#include "pagewright/media/PlayList.h"

#include "platform/Binding.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pagewright {

namespace {

const pw::MemberTable& playListEvents()
{
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable().method("AfterReList", {}, 1));
    return table;
}

// One generator per run, seeded from the system's entropy.
double processRandom()
{
    static QRandomGenerator generator(QRandomGenerator::system()->generate());
    return generator.generateDouble();
}

}  // namespace

PlayList::PlayList() : PlayList(processRandom) {}

PlayList::PlayList(RandomSource random) : random_(std::move(random)), events_(&playListEvents()) {}

int32_t PlayList::positionOf(int32_t index) const
{
    const auto it = std::find(order_.begin(), order_.end(), index);
    return it == order_.end() ? -1 : static_cast<int32_t>(it - order_.begin());
}

void PlayList::shuffle()
{
    // A partial shuffle: one draw for each position up to Count \ 2.
    for (int32_t i = 0; i <= count_ / 2; ++i) {
        const double x = std::clamp(random_(), 0.0, std::nextafter(1.0, 0.0));
        const int32_t r = std::min(count_ - 1, static_cast<int32_t>(std::floor(x * count_)));
        std::swap(order_[i], order_[r]);
    }
}

void PlayList::ReList()
{
    if (count_ == 0) {
        order_.clear();
        current_ = -1;
    } else {
        const int32_t playing = current_ >= 0 && current_ < static_cast<int32_t>(order_.size()) ? order_[current_] : -1;
        order_.resize(count_);
        std::iota(order_.begin(), order_.end(), 0);
        if (playMode_ == 1) shuffle();
        if (current_ >= 0) {
            const int32_t position = positionOf(playing);
            if (position >= 0) current_ = position;
            // An item gone from the order leaves the number; keep it valid.
            current_ = std::min(current_, count_ - 1);
        }
    }
    events_.raise(QStringLiteral("AfterReList"));
}

void PlayList::Init(int32_t lCount, int32_t lMax)
{
    max_ = std::clamp(lMax, 0, kMaxCapacity);
    count_ = std::clamp(lCount, 0, max_);
    current_ = -1;
    ReList();
}

bool PlayList::Add()
{
    if (count_ >= max_) return false;
    ++count_;
    ReList();
    return true;
}

bool PlayList::Remove(int32_t lIndexOriginal)
{
    if (count_ == 0 || lIndexOriginal > max_ - 1 || lIndexOriginal > count_ - 1) return false;
    const int32_t position = positionOf(lIndexOriginal);
    if (position < 0 || position == current_) return false;
    if (count_ == 1) {
        order_.clear();
        count_ = 0;
        current_ = -1;
        return true;
    }
    order_.erase(order_.begin() + position);
    --count_;
    for (int32_t& index : order_)
        if (index > lIndexOriginal) --index;
    if (position < current_) --current_;
    return true;
}

bool PlayList::ExchangeIndex(int32_t lIndexOriginalA, int32_t lIndexOriginalB)
{
    if (lIndexOriginalA > max_ - 1 || lIndexOriginalB > max_ - 1) return false;
    if (playMode_ == 0) return true;
    if (count_ == 0 || lIndexOriginalA == lIndexOriginalB) return false;
    const int32_t pa = positionOf(lIndexOriginalA);
    const int32_t pb = positionOf(lIndexOriginalB);
    if (pa < 0 || pb < 0) return false;
    order_[pa] = lIndexOriginalB;
    order_[pb] = lIndexOriginalA;
    if (current_ == pa)
        current_ = pb;
    else if (current_ == pb)
        current_ = pa;
    return true;
}

void PlayList::MoveIndex(int32_t a, int32_t b)
{
    if (a == b || a < 0 || b < 0 || a >= count_ || b >= count_) return;
    for (int32_t& index : order_) {
        if (index == a)
            index = b;
        else if (a < b && index > a && index <= b)
            --index;
        else if (b < a && index >= b && index < a)
            ++index;
    }
}

void PlayList::LetPlayMode(int32_t value)
{
    if (value == playMode_) return;
    playMode_ = value;
    ReList();
}

bool PlayList::Play(int32_t lIndexOriginal)
{
    if (lIndexOriginal == -1) {
        current_ = -1;
        return false;
    }
    const int32_t position = positionOf(lIndexOriginal);
    if (position >= 0) current_ = position;
    return false;
}

int32_t PlayList::GetPlay() const
{
    if (count_ == 0 || current_ < 0 || current_ >= count_) return -1;
    return order_[current_];
}

int32_t PlayList::GetNext()
{
    if (count_ == 0) return -1;
    current_ = current_ + 1 > count_ - 1 ? 0 : current_ + 1;
    return order_[current_];
}

int32_t PlayList::GetPrev()
{
    if (count_ == 0) return -1;
    current_ = current_ - 1 < 0 ? count_ - 1 : current_ - 1;
    return order_[current_];
}

const pw::MemberTable* PlayList::memberTable() const
{
    using pw::bind::member;
    using P = PlayList;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Count", member(&P::Count))
                                                                 .get("Max", member(&P::Max))
                                                                 .method("ExchangeIndex", member(&P::ExchangeIndex))
                                                                 .method("Add", member(&P::Add))
                                                                 .method("Remove", member(&P::Remove))
                                                                 .method("ReList", member(&P::ReList))
                                                                 .get("PlayMode", member(&P::PlayMode))
                                                                 .let("PlayMode", member(&P::LetPlayMode))
                                                                 .method("Play", member(&P::Play))
                                                                 .method("GetPlay", member(&P::GetPlay))
                                                                 .method("GetNext", member(&P::GetNext))
                                                                 .method("GetPrev", member(&P::GetPrev)));
    return &table;
}

}  // namespace pagewright
