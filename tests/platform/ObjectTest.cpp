#include "interfaces/ObjectProtocol.h"
#include "platform/CastCache.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace pw;

namespace {
// Counts live instances so tests can see when an object really ends.
struct Probe : IObject, ICloneable {
    static inline int live = 0;
    Probe() { ++live; }
    ~Probe() override { --live; }
    bool Equals(Variant& v) override { return v.isObject() && v.toObject().get() == static_cast<Object*>(this); }
    int32_t GetHashcode() override { return 7; }
    QString ToString() override { return QStringLiteral("Probe"); }
    Ref<Object> Clone() override { return makeRef<Probe>(); }
};
}  // namespace

TEST(Object, ReferenceCountingEndsTheObjectWithItsLastReference)
{
    {
        Ref<Probe> a = makeRef<Probe>();
        Ref<Probe> b = a;
        EXPECT_EQ(a->refCount(), 2);
        a.reset();
        EXPECT_EQ(Probe::live, 1);
        EXPECT_EQ(b->refCount(), 1);
    }
    EXPECT_EQ(Probe::live, 0);
}

TEST(Object, TwoInterfacesShareOneCount)
{
    Ref<Probe> probe = makeRef<Probe>();
    Ref<IObject> asObject = probe;
    Ref<ICloneable> asCloneable = refCast<ICloneable>(asObject);
    ASSERT_TRUE(asCloneable);
    EXPECT_EQ(probe->refCount(), 3);
    EXPECT_TRUE(asObject == asCloneable);  // one identity through both
    probe.reset();
    asObject.reset();
    EXPECT_EQ(Probe::live, 1);
    asCloneable.reset();
    EXPECT_EQ(Probe::live, 0);
}

TEST(Object, CastToAnInterfaceNotImplementedGivesNothing)
{
    Ref<IObject> probe = makeRef<Probe>();
    EXPECT_FALSE(refCast<IEnumerator>(probe));
    EXPECT_FALSE(refCast<IObject>(Ref<Object>()));
}

namespace {
// Interfaces as the system's objects hold them (virtually over Object), a
// class that gains one only in its most derived part, and one that holds a
// part twice (not virtually), so the same dynamic class reaches a target
// from two subobjects.
struct IShape : virtual Object {
    virtual int sides() = 0;
};
struct ILabel : virtual Object {
    virtual int label() = 0;
};
struct IPart : virtual Object {
    virtual int part() = 0;
};
struct IColour : virtual Object {
    virtual int colour() = 0;
};
// Its interfaces are virtual bases, so where they sit depends on the
// complete class: a Polygon built inside a LabelledPolygon has them
// elsewhere than a Polygon of its own.
struct Polygon : virtual IShape, virtual IColour {
    // What casts from here find while only the Polygon part is built or left.
    static inline bool labelledWhileBuilt = false;
    static inline bool labelledWhileEnded = false;
    static inline bool colourFoundWhileBuilt = false;
    Polygon()
    {
        IShape* const shape = this;
        labelledWhileBuilt = cachedCast<ILabel>(shape) != nullptr;
        colourFoundWhileBuilt = cachedCast<IColour>(shape) == dynamic_cast<IColour*>(shape);
    }
    ~Polygon() override { labelledWhileEnded = cachedCast<ILabel>(static_cast<IShape*>(this)) != nullptr; }
    int sides() override { return 3; }
    int colour() override { return 2; }
};
struct LabelledPolygon : Polygon, ILabel {
    char padding[48] = {};
    int label() override { return 1; }
};
struct LeftPart : IPart {
    int part() override { return 1; }
};
struct RightPart : IPart {
    int part() override { return 2; }
};
struct TwoParts : LeftPart, RightPart, IShape {
    char padding[64] = {};
    int sides() override { return 4; }
};

// Each cast three times: the first finds the answer, the later ones are
// remembered and must answer as dynamic_cast does.
template <class T, class U>
void expectCast(U* from, Object* expected, const char* what)
{
    for (int i = 0; i < 3; ++i) {
        T* const cast = cachedCast<T>(from);
        EXPECT_EQ(static_cast<void*>(cast), static_cast<void*>(dynamic_cast<T*>(from))) << what;
        EXPECT_EQ(cast ? static_cast<Object*>(cast) : nullptr, expected) << what;
    }
}
}  // namespace

TEST(CastCache, CastsAnswerAsDynamicCastEveryTimeAndFromEveryPart)
{
    const Ref<LabelledPolygon> labelled = makeRef<LabelledPolygon>();
    const Ref<Polygon> plain = makeRef<Polygon>();
    const Ref<TwoParts> parts = makeRef<TwoParts>();
    Object* const labelledObject = static_cast<IShape*>(labelled.get());
    Object* const partsObject = static_cast<IShape*>(parts.get());
    IPart* const left = static_cast<LeftPart*>(parts.get());
    IPart* const right = static_cast<RightPart*>(parts.get());

    expectCast<ILabel>(static_cast<IShape*>(labelled.get()), labelledObject, "across to an interface");
    expectCast<ILabel>(static_cast<IShape*>(plain.get()), nullptr, "to an interface not implemented");
    expectCast<LabelledPolygon>(labelledObject, labelledObject, "down from Object");
    expectCast<Polygon>(static_cast<ILabel*>(labelled.get()), labelledObject, "across to a class");
    expectCast<TwoParts>(left, partsObject, "down from the left part");
    expectCast<TwoParts>(right, partsObject, "down from the right part");
    expectCast<LeftPart>(right, partsObject, "from the right part to the left");
    expectCast<RightPart>(left, partsObject, "from the left part to the right");
    expectCast<IPart>(partsObject, nullptr, "to a part held twice");
    expectCast<IShape>(left, partsObject, "from a part to an interface");
    expectCast<ILabel>(left, nullptr, "from a part to an interface not implemented");
    expectCast<IShape>(static_cast<IShape*>(nullptr), nullptr, "of nothing");
    // The parts' interfaces answer through their own subobjects.
    EXPECT_EQ(cachedCast<LeftPart>(right)->part(), 1);
    EXPECT_EQ(cachedCast<RightPart>(left)->part(), 2);
}

TEST(CastCache, ACastWhileAPartIsBuiltOrEndedAnswersAsThatPart)
{
    // A plain polygon and a labelled one are cast first, so answers for
    // both finished classes are known before the next one is built.
    const Ref<Polygon> plain = makeRef<Polygon>();
    EXPECT_TRUE(Polygon::colourFoundWhileBuilt);
    Ref<LabelledPolygon> first = makeRef<LabelledPolygon>();
    EXPECT_TRUE(cachedCast<ILabel>(static_cast<IShape*>(first.get())));
    Polygon::labelledWhileBuilt = true;
    Polygon::colourFoundWhileBuilt = false;
    Ref<LabelledPolygon> second = makeRef<LabelledPolygon>();
    EXPECT_FALSE(Polygon::labelledWhileBuilt);
    EXPECT_TRUE(Polygon::colourFoundWhileBuilt);
    EXPECT_TRUE(cachedCast<ILabel>(static_cast<IShape*>(second.get())));
    Polygon::labelledWhileEnded = true;
    second.reset();
    EXPECT_FALSE(Polygon::labelledWhileEnded);
    EXPECT_TRUE(cachedCast<ILabel>(static_cast<IShape*>(first.get())));
}

TEST(CastCache, ThreadsCastingTheSameClassesAgree)
{
    const Ref<LabelledPolygon> labelled = makeRef<LabelledPolygon>();
    const Ref<Polygon> plain = makeRef<Polygon>();
    const Ref<TwoParts> parts = makeRef<TwoParts>();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                if (!cachedCast<ILabel>(static_cast<IShape*>(labelled.get()))) ++wrong;
                if (cachedCast<ILabel>(static_cast<IShape*>(plain.get()))) ++wrong;
                if (cachedCast<IShape>(static_cast<LeftPart*>(parts.get())) != parts.get()) ++wrong;
                if (cachedCast<TwoParts>(static_cast<RightPart*>(parts.get())) != parts.get()) ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Object, WeakReferenceAnswersGoneAfterItsTargetEnds)
{
    WeakRef<Probe> weak;
    EXPECT_TRUE(weak.expired());
    {
        Ref<Probe> strong = makeRef<Probe>();
        weak = WeakRef<Probe>(strong);
        WeakRef<Probe> copy = weak;
        Ref<Probe> locked = copy.lock();
        EXPECT_EQ(locked.get(), strong.get());
        EXPECT_EQ(strong->refCount(), 2);  // weak references do not count
    }
    EXPECT_EQ(Probe::live, 0);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
}

TEST(Object, WeakReferenceDoesNotKeepItsTargetAlive)
{
    Ref<Probe> strong = makeRef<Probe>();
    WeakRef<IObject> weak{Ref<IObject>(strong)};
    EXPECT_EQ(strong->refCount(), 1);
    strong.reset();
    EXPECT_EQ(Probe::live, 0);
    EXPECT_FALSE(weak.lock());
}

// ---------------------------------------------------------------- first hold

static_assert(!std::is_convertible_v<Probe*, Ref<Probe>>,
              "a raw pointer never turns into a counted reference by itself");

namespace {
// Takes counted references to itself while it is being made, as objects
// that register themselves or hand themselves to helpers do.
struct SelfTaker : Object {
    static inline int live = 0;
    struct Tally {  // a member, so it ends even when the constructor raises
        Tally() { ++live; }
        ~Tally() { --live; }
    } tally;
    explicit SelfTaker(bool raiseAfterwards)
    {
        Ref<SelfTaker> self(this);
        keep = self;
        if (raiseAfterwards) pw::raise(5);
        keep.reset();
    }
    Ref<SelfTaker> keep;
};
}  // namespace

TEST(Object, ConstructorThatTakesReferencesToItselfEndsOnce)
{
    EXPECT_THROW(makeRef<SelfTaker>(true), Error);  // freed once, by the failed new
    EXPECT_EQ(SelfTaker::live, 0);
    Ref<SelfTaker> made = makeRef<SelfTaker>(false);
    EXPECT_EQ(made->refCount(), 1);
    made.reset();
    EXPECT_EQ(SelfTaker::live, 0);
}

TEST(Object, ObjectOffTheHeapOutlivesTheReferencesTakenToIt)
{
    Probe onStack;
    {
        Ref<Probe> a(&onStack);
        Ref<IObject> b = a;
        EXPECT_EQ(onStack.refCount(), 3);
    }
    EXPECT_EQ(onStack.refCount(), 1);  // the maker's hold: never freed by a release
    WeakRef<Probe> weak(&onStack);
    EXPECT_EQ(weak.lock().get(), &onStack);
}

TEST(Object, WeakReferenceToAnObjectOffTheHeapEndsWithIt)
{
    WeakRef<Probe> weak;
    {
        Probe onStack;
        weak = WeakRef<Probe>(&onStack);
    }
    EXPECT_FALSE(weak.lock());
}

#if defined(PW_INTERNAL_CHECKS) && PW_INTERNAL_CHECKS
TEST(ObjectDeathTest, ReferenceThatOutlivesItsObjectIsCaught)
{
    EXPECT_DEATH(
        {
            Ref<Probe> dangling;
            {
                Probe onStack;
                dangling = Ref<Probe>(&onStack);
            }
        },
        "counted references remain");
}

TEST(ObjectDeathTest, AReferenceTakenInADestructorIsCaught)
{
    // The release build lets it pass harmlessly (ObjectChecksOffTest).
    struct SelfInDestructor : Object {
        ~SelfInDestructor() override { Ref<SelfInDestructor> self(this); }
    };
    EXPECT_DEATH(makeRef<SelfInDestructor>().reset(), "counted reference taken to an object being destroyed");
}

TEST(ObjectDeathTest, ReleaseOfAnEndedObjectIsCaught)
{
    // One release more than the object's holds is a fault of ours, never an
    // error to report. The object ends in place, so its count stays readable.
    struct InPlace : Object {
        static void operator delete(void*) {}
    };
    // The sanitizer's own check of calls on ended objects would stop first.
    auto releaseAgain = [](Object * ended) __attribute__((no_sanitize("vptr"))) { ended->release(); };
    EXPECT_DEATH(
        {
            alignas(InPlace) unsigned char storage[sizeof(InPlace)];
            Object* ended = new (storage) InPlace;
            ended->release();  // the maker's hold: 1 -> 0 ends it
            releaseAgain(ended);
        },
        "release of an ended object");
}
#endif

// ---------------------------------------------------------------- threads

TEST(Object, WeakLockRacesTheLastReleaseSafely)
{
    // One thread drops the last counted reference while another locks a
    // copy of a weak reference to the same object. The lock either gets the
    // object alive or Nothing; ThreadSanitizer and AddressSanitizer builds
    // see no race and no use after free.
    constexpr int kRounds = 4000;
    std::atomic<int> round{-1};
    std::atomic<int> done{0};
    Ref<Probe> shared[kRounds];
    WeakRef<Probe> weak[kRounds];
    for (int i = 0; i < kRounds; ++i) {
        shared[i] = makeRef<Probe>();
        weak[i] = WeakRef<Probe>(shared[i]);
    }
    int locked = 0;
    std::thread dropper([&] {
        for (int i = 0; i < kRounds; ++i) {
            while (round.load(std::memory_order_acquire) < i) std::this_thread::yield();
            shared[i].reset();
            done.store(i + 1, std::memory_order_release);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        WeakRef<Probe> copy = weak[i];
        round.store(i, std::memory_order_release);
        if (Ref<Probe> alive = copy.lock()) {
            EXPECT_EQ(alive->ToString(), "Probe");
            ++locked;
        }
        while (done.load(std::memory_order_acquire) <= i) std::this_thread::yield();
        EXPECT_FALSE(weak[i].lock());  // dropped and not locked now: ended
    }
    dropper.join();
    EXPECT_EQ(Probe::live, 0);
    EXPECT_LE(locked, kRounds);
}

// ---------------------------------------------------------------- last-release observer

namespace {
// Logs what it is told; on a last release it runs the case's action.
struct Watcher : ReleaseObserver {
    QStringList& log;
    WeakRef<Probe> weak;
    std::function<void(Ref<Probe> locked)> onLast;
    Watcher(QStringList& l, const Ref<Probe>& target) : log(l), weak(target) {}
    ~Watcher() override { log << "observer gone"; }
    void lastRelease(const Object& target) noexcept override
    {
        Ref<Probe> locked = weak.lock();  // weak references still lock here
        log << QString("last release, locked %1, count %2, live %3")
                   .arg(locked.get() == &target)
                   .arg(target.refCount() - 1)
                   .arg(Probe::live);
        if (onLast) onLast(std::move(locked));
    }
    void ended(const Object*) noexcept override { log << QString("ended, weak %1").arg(weak.expired()); }
};
}  // namespace

TEST(Object, TheLastReleaseObserverRunsFirstAndMayKeepTheObject)
{
    const QString told = "last release, locked 1, count 0, live 1";
    const struct {
        const char* what;
        int keepRounds;  // last releases during which the observer keeps a reference
        int lockedAndDropped;
    } cases[] = {{"ends", 0, 0}, {"kept once", 1, 0}, {"kept twice", 2, 0}, {"lock dropped at once", 0, 1}};
    for (const auto& c : cases) {
        QStringList log;
        Ref<Probe> probe = makeRef<Probe>();
        auto watcher = std::make_shared<Watcher>(log, probe);
        Watcher* w = watcher.get();
        Ref<Probe> kept;
        int rounds = 0;
        w->onLast = [&](Ref<Probe> locked) {
            if (rounds++ < c.keepRounds) kept = std::move(locked);
        };
        ASSERT_TRUE(probe->observeLastRelease(watcher));
        EXPECT_FALSE(probe->observeLastRelease(watcher));  // once is enough
        EXPECT_EQ(probe->releaseObservers(), std::vector<std::shared_ptr<ReleaseObserver>>{watcher});
        EXPECT_EQ(probe->refCount(), 1) << c.what;  // the observers' hold is not counted
        watcher.reset();

        probe.reset();
        for (int i = 0; i < c.keepRounds; ++i) {
            ASSERT_TRUE(kept) << c.what;
            EXPECT_EQ(Probe::live, 1);
            EXPECT_EQ(kept->refCount(), 1);
            Ref<Probe> again = std::exchange(kept, {});
            again.reset();
        }
        QStringList expected;
        for (int i = 0; i <= c.keepRounds; ++i) expected << told;
        expected << "ended, weak 1"
                 << "observer gone";
        EXPECT_EQ(log, expected) << c.what;
        EXPECT_EQ(Probe::live, 0) << c.what;
    }
}

TEST(Object, SeveralObserversAreToldInTurnAndOneMayLeave)
{
    QStringList log;
    Ref<Probe> probe = makeRef<Probe>();
    auto first = std::make_shared<Watcher>(log, probe);
    auto second = std::make_shared<Watcher>(log, probe);
    auto leaving = std::make_shared<Watcher>(log, probe);
    first->onLast = [&](Ref<Probe>) { log << "first"; };
    second->onLast = [&](Ref<Probe>) { log << "second"; };
    leaving->onLast = [&](Ref<Probe>) { log << "leaving"; };
    ASSERT_TRUE(probe->observeLastRelease(first));
    ASSERT_TRUE(probe->observeLastRelease(leaving));
    ASSERT_TRUE(probe->observeLastRelease(second));
    EXPECT_TRUE(probe->removeReleaseObserver(leaving.get()));
    EXPECT_FALSE(probe->removeReleaseObserver(leaving.get()));
    EXPECT_EQ(probe->refCount(), 1);
    leaving.reset();
    EXPECT_EQ(log, QStringList{"observer gone"});
    log.clear();
    first.reset();
    second.reset();
    probe.reset();
    const QString told = "last release, locked 1, count 0, live 1";
    EXPECT_EQ(log, (QStringList{told, "first", told, "second", "ended, weak 1", "ended, weak 1", "observer gone",
                                "observer gone"}));
    EXPECT_EQ(Probe::live, 0);

    // With its one observer gone, an object ends with its release alone.
    Ref<Probe> plain = makeRef<Probe>();
    auto only = std::make_shared<Watcher>(log, plain);
    ASSERT_TRUE(plain->observeLastRelease(only));
    ASSERT_TRUE(plain->removeReleaseObserver(only.get()));
    log.clear();
    plain.reset();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(Probe::live, 0);
}

TEST(Object, AnObservedObjectOffTheHeapTellsItsEndOnly)
{
    QStringList log;
    {
        Probe onStack;
        Ref<Probe> held(&onStack);
        ASSERT_TRUE(onStack.observeLastRelease(std::make_unique<Watcher>(log, held)));
        EXPECT_EQ(onStack.refCount(), 2);
        held.reset();  // the maker's hold remains: no last release
        EXPECT_TRUE(log.isEmpty());
    }
    EXPECT_EQ(log, (QStringList{"ended, weak 1", "observer gone"}));
}

TEST(Object, AnObserverRacesWeakLocksAndEndsTheObjectOnce)
{
    // The last release on one thread while another locks and drops weak
    // references: the object ends exactly once, after every lock let go.
    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        QStringList log;
        Ref<Probe> probe = makeRef<Probe>();
        WeakRef<Probe> weak(probe);
        ASSERT_TRUE(probe->observeLastRelease(std::make_unique<Watcher>(log, probe)));
        std::atomic<bool> go{false};
        std::thread locker([&] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int k = 0; k < 3; ++k)
                if (Ref<Probe> alive = weak.lock()) {
                    EXPECT_EQ(alive->ToString(), "Probe");
                }
        });
        go.store(true, std::memory_order_release);
        probe.reset();
        locker.join();
        ASSERT_EQ(Probe::live, 0);
        ASSERT_EQ(log.count("ended, weak 1"), 1);
        ASSERT_EQ(log.back(), "observer gone");
    }
}
