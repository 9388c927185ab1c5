// Late-bound calls by dispatch id through the dispatch entry, side by side:
// an object with no hook on the thread, the same object while a thousand
// other objects of the thread are hooked, and a hooked object (mode 3) with
// one listener that does nothing. Then, paired in one run, the hooked call
// beside the unhooked one with three listeners that do nothing: one of the
// listener class itself (never told of calls), one told of every call that
// asks for no argument list, and one whose members take the list. Last,
// WeakRef::lock from eight threads at once beside QWeakPointer::toStrongRef,
// and a Ref copy beside a QSharedPointer's.

#include "Paired.h"
#include "keelbase/runtime/HookedObject.h"
#include "platform/Binding.h"

#include <QSharedPointer>
#include <QWeakPointer>

#include <barrier>
#include <thread>
#include <vector>

namespace {

class Target : public virtual pw::Object {
public:
    int32_t Add(int32_t step) { return count_ += step; }
    const pw::MemberTable* memberTable() const override
    {
        // Not id 1, which a hooked object keeps for names the object lacks.
        static const pw::MemberTable table = pw::MemberTable().method("Add", pw::bind::member(&Target::Add), 10);
        return &table;
    }

private:
    int32_t count_ = 0;
};

constexpr int64_t kCalls = 1'000'000;

void callById(benchmark::State& state, pw::Object& target)
{
    pw::Args one{pw::Variant(int32_t(1))};
    pw::Variant result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pw::dispatch::call(target, 10, pw::kMethod, one, &result));
        benchmark::DoNotOptimize(result);
    }
}

void unhooked(benchmark::State& state)
{
    auto target = pw::makeRef<Target>();
    callById(state, *target);
}
BENCHMARK(unhooked)->Iterations(kCalls);

void unhookedAmongHooked(benchmark::State& state)
{
    auto target = pw::makeRef<Target>();
    std::vector<pw::Ref<pw::Object>> others;
    for (int i = 0; i < 1000; ++i) {
        others.emplace_back(pw::makeRef<Target>());
        keelbase::HookedObject::GetOrCreateHookedObject(others.back());
    }
    callById(state, *target);
}
BENCHMARK(unhookedAmongHooked)->Iterations(kCalls);

// Told of every call; asks for no argument list.
class CalledListener : public keelbase::IHookedObjectEventListener {
public:
    void heardBeforeInvoke(const pw::Ref<keelbase::HookedObject>&, keelbase::HookedCall&) override {}
    void heardAfterInvoke(const pw::Ref<keelbase::HookedObject>&, keelbase::HookedCall&) override {}
};

// Told of every call through the members that take the argument list.
class ListedListener : public keelbase::IHookedObjectEventListener {
public:
    void BeforeInvoke(const pw::Ref<keelbase::HookedObject>&, int32_t, const QString&, int32_t, pw::Variant&,
                      pw::Variant&, pw::Variant&) override
    {
    }
    void AfterInvoke(const pw::Ref<keelbase::HookedObject>&, int32_t, const QString&, int32_t, pw::Variant&,
                     pw::Variant&, pw::Variant&) override
    {
    }
};

template <class Listener>
void hookedWithListener(benchmark::State& state)
{
    pw::Ref<pw::Object> target(pw::makeRef<Target>());
    pw::Ref<keelbase::HookedObject> wrapper = keelbase::HookedObject::GetOrCreateHookedObject(target);
    wrapper->AddEventListener(pw::makeRef<Listener>());
    callById(state, *target);
}
void hookedWithListener(benchmark::State& state) { hookedWithListener<keelbase::IHookedObjectEventListener>(state); }
BENCHMARK(hookedWithListener)->Iterations(kCalls);
void hookedWithCalledListener(benchmark::State& state) { hookedWithListener<CalledListener>(state); }
BENCHMARK(hookedWithCalledListener)->Iterations(kCalls);
void hookedWithListedListener(benchmark::State& state) { hookedWithListener<ListedListener>(state); }
BENCHMARK(hookedWithListedListener)->Iterations(kCalls);

constexpr int kBatch = 10'000;

void callBatch(pw::Object& target)
{
    pw::Args one{pw::Variant(int32_t(1))};
    pw::Variant result;
    for (int i = 0; i < kBatch; ++i) {
        benchmark::DoNotOptimize(pw::dispatch::call(target, 10, pw::kMethod, one, &result));
        benchmark::DoNotOptimize(result);
    }
}

// The ratio is the hooked call's cost in unhooked calls.
template <class Listener>
void hookedBesideUnhooked(benchmark::State& state)
{
    pw::Ref<pw::Object> hooked(pw::makeRef<Target>());
    pw::Ref<keelbase::HookedObject> wrapper = keelbase::HookedObject::GetOrCreateHookedObject(hooked);
    wrapper->AddEventListener(pw::makeRef<Listener>());
    pw::Ref<pw::Object> plain(pw::makeRef<Target>());
    bench::runPaired(
        state, [&] { callBatch(*hooked); }, [&] { callBatch(*plain); });
}
void hookedBesideUnhooked(benchmark::State& state)
{
    hookedBesideUnhooked<keelbase::IHookedObjectEventListener>(state);
}
PAIRED_BENCHMARK(hookedBesideUnhooked);
void calledBesideUnhooked(benchmark::State& state) { hookedBesideUnhooked<CalledListener>(state); }
PAIRED_BENCHMARK(calledBesideUnhooked);
void listedBesideUnhooked(benchmark::State& state) { hookedBesideUnhooked<ListedListener>(state); }
PAIRED_BENCHMARK(listedBesideUnhooked);

constexpr int kThreads = 8;
constexpr int kLocks = 100'000;

// Eight threads that start together and each lock the same object kLocks times.
template <class Lock>
void lockFromThreads(Lock lock)
{
    std::barrier start(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kLocks; ++i) benchmark::DoNotOptimize(lock());
        });
}

class Plain : public virtual pw::Object {};

constexpr int kCopies = 100'000;

// A counted reference copied and dropped, beside a QSharedPointer's.
void refCopyBesideSharedPointer(benchmark::State& state)
{
    const pw::Ref<pw::Object> ref(pw::makeRef<Plain>());
    const auto shared = QSharedPointer<int>::create(1);
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < kCopies; ++i) {
                pw::Ref<pw::Object> copy(ref);
                benchmark::DoNotOptimize(copy);
            }
        },
        [&] {
            for (int i = 0; i < kCopies; ++i) {
                QSharedPointer<int> copy(shared);
                benchmark::DoNotOptimize(copy);
            }
        });
}
PAIRED_BENCHMARK(refCopyBesideSharedPointer);

void weakLockFromThreads(benchmark::State& state)
{
    pw::Ref<Plain> strong = pw::makeRef<Plain>();
    pw::WeakRef<Plain> weak(strong);
    auto qtStrong = QSharedPointer<int>::create(1);
    QWeakPointer<int> qtWeak(qtStrong);
    bench::runPaired(
        state, [&] { lockFromThreads([&] { return weak.lock().get() != nullptr; }); },
        [&] { lockFromThreads([&] { return qtWeak.toStrongRef().get() != nullptr; }); });
}
PAIRED_BENCHMARK(weakLockFromThreads);

}  // namespace
