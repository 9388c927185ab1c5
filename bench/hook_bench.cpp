// Late-bound calls by dispatch id through the dispatch entry, side by side:
// an object with no hook on the thread, the same object while a thousand
// other objects of the thread are hooked, and a hooked object (mode 3) with
// one listener that does nothing.

#include "keelbase/runtime/HookedObject.h"
#include "platform/Binding.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Target : public virtual pw::Object {
public:
    int32_t Add(int32_t step) { return count_ += step; }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().method("Add", pw::bind::member(&Target::Add), 1);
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
        benchmark::DoNotOptimize(pw::dispatch::call(target, 1, pw::kMethod, one, &result));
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

void hookedWithListener(benchmark::State& state)
{
    pw::Ref<pw::Object> target(pw::makeRef<Target>());
    pw::Ref<keelbase::HookedObject> wrapper = keelbase::HookedObject::GetOrCreateHookedObject(target);
    wrapper->AddEventListener(pw::makeRef<keelbase::IHookedObjectEventListener>());
    callById(state, *target);
}
BENCHMARK(hookedWithListener)->Iterations(kCalls);

}  // namespace
