// The object protocol's hot paths, each beside its Qt peer in the same run:
// late-bound calls by name and by id, interface casts, and copies of values.

#include "keelbase/core/KeyValuePair.h"
#include "platform/Binding.h"

#include <QMetaMethod>
#include <QObject>
#include <QSharedPointer>
#include <QVariant>

#include <benchmark/benchmark.h>

// Qt interfaces must be declared outside any namespace.
class IFirstQ {
public:
    virtual ~IFirstQ() = default;
    virtual int first() = 0;
};
class ISecondQ {
public:
    virtual ~ISecondQ() = default;
    virtual int second() = 0;
};
class IThirdQ {
public:
    virtual ~IThirdQ() = default;
    virtual int third() = 0;
};
class IFourthQ {
public:
    virtual ~IFourthQ() = default;
    virtual int fourth() = 0;
};
class IMissingQ {
public:
    virtual ~IMissingQ() = default;
    virtual int missing() = 0;
};
Q_DECLARE_INTERFACE(IFirstQ, "pagewright.bench.IFirst")
Q_DECLARE_INTERFACE(ISecondQ, "pagewright.bench.ISecond")
Q_DECLARE_INTERFACE(IThirdQ, "pagewright.bench.IThird")
Q_DECLARE_INTERFACE(IFourthQ, "pagewright.bench.IFourth")
Q_DECLARE_INTERFACE(IMissingQ, "pagewright.bench.IMissing")

namespace {

// Twenty members; the ones called sit in the middle, so neither side's scan
// order (ours from the start, Qt's from the end) gets the easy case.
class Called : public virtual pw::Object {
public:
    int32_t M01() { return 1; }
    int32_t M02() { return 2; }
    int32_t M03() { return 3; }
    int32_t M04() { return 4; }
    int32_t M05() { return 5; }
    int32_t M06() { return 6; }
    int32_t M07() { return 7; }
    int32_t M08() { return 8; }
    int32_t Count() { return count_; }
    int32_t Add(int32_t step) { return count_ += step; }
    QString ToString() { return text_; }
    int32_t M12() { return 12; }
    int32_t M13() { return 13; }
    int32_t M14() { return 14; }
    int32_t M15() { return 15; }
    int32_t M16() { return 16; }
    int32_t M17() { return 17; }
    int32_t M18() { return 18; }
    int32_t M19() { return 19; }
    int32_t M20() { return 20; }

    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("M01", member(&Called::M01))
                                                 .method("M02", member(&Called::M02))
                                                 .method("M03", member(&Called::M03))
                                                 .method("M04", member(&Called::M04))
                                                 .method("M05", member(&Called::M05))
                                                 .method("M06", member(&Called::M06))
                                                 .method("M07", member(&Called::M07))
                                                 .method("M08", member(&Called::M08))
                                                 .method("Count", member(&Called::Count))
                                                 .method("Add", member(&Called::Add))
                                                 .method("ToString", member(&Called::ToString))
                                                 .method("M12", member(&Called::M12))
                                                 .method("M13", member(&Called::M13))
                                                 .method("M14", member(&Called::M14))
                                                 .method("M15", member(&Called::M15))
                                                 .method("M16", member(&Called::M16))
                                                 .method("M17", member(&Called::M17))
                                                 .method("M18", member(&Called::M18))
                                                 .method("M19", member(&Called::M19))
                                                 .method("M20", member(&Called::M20));
        return &table;
    }

private:
    int32_t count_ = 0;
    QString text_ = QString::fromLatin1("Bench.Called");
};

class CalledQ : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int M01() { return 1; }
    Q_INVOKABLE int M02() { return 2; }
    Q_INVOKABLE int M03() { return 3; }
    Q_INVOKABLE int M04() { return 4; }
    Q_INVOKABLE int M05() { return 5; }
    Q_INVOKABLE int M06() { return 6; }
    Q_INVOKABLE int M07() { return 7; }
    Q_INVOKABLE int M08() { return 8; }
    Q_INVOKABLE int Count() { return count_; }
    Q_INVOKABLE int Add(int step) { return count_ += step; }
    Q_INVOKABLE QString ToString() { return text_; }
    Q_INVOKABLE int M12() { return 12; }
    Q_INVOKABLE int M13() { return 13; }
    Q_INVOKABLE int M14() { return 14; }
    Q_INVOKABLE int M15() { return 15; }
    Q_INVOKABLE int M16() { return 16; }
    Q_INVOKABLE int M17() { return 17; }
    Q_INVOKABLE int M18() { return 18; }
    Q_INVOKABLE int M19() { return 19; }
    Q_INVOKABLE int M20() { return 20; }

private:
    int count_ = 0;
    QString text_ = QString::fromLatin1("Bench.Called");
};

void lateBoundIntByName(benchmark::State& state)
{
    pw::Ref<pw::Object> obj(pw::makeRef<Called>());
    const QString name = QStringLiteral("Count");
    pw::Args none;
    for (auto _ : state) benchmark::DoNotOptimize(pw::invoke(*obj, name, pw::kMethod, none));
}
BENCHMARK(lateBoundIntByName);

void qtInvokeIntByName(benchmark::State& state)
{
    CalledQ obj;
    int result = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(&obj, "Count", Q_RETURN_ARG(int, result));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(qtInvokeIntByName);

void lateBoundTextByName(benchmark::State& state)
{
    pw::Ref<pw::Object> obj(pw::makeRef<Called>());
    const QString name = QStringLiteral("ToString");
    pw::Args none;
    for (auto _ : state) benchmark::DoNotOptimize(pw::invoke(*obj, name, pw::kMethod, none));
}
BENCHMARK(lateBoundTextByName);

void qtInvokeTextByName(benchmark::State& state)
{
    CalledQ obj;
    QString result;
    for (auto _ : state) {
        QMetaObject::invokeMethod(&obj, "ToString", Q_RETURN_ARG(QString, result));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(qtInvokeTextByName);

void lateBoundArgumentByName(benchmark::State& state)
{
    pw::Ref<pw::Object> obj(pw::makeRef<Called>());
    const QString name = QStringLiteral("Add");
    pw::Args one{pw::Variant(int32_t(1))};
    for (auto _ : state) benchmark::DoNotOptimize(pw::invoke(*obj, name, pw::kMethod, one));
}
BENCHMARK(lateBoundArgumentByName);

void qtInvokeArgumentByName(benchmark::State& state)
{
    CalledQ obj;
    int result = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(&obj, "Add", Q_RETURN_ARG(int, result), Q_ARG(int, 1));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(qtInvokeArgumentByName);

// A library value class: its protocol rows are members of the base template,
// behind five interfaces.
void lateBoundValueClassByName(benchmark::State& state)
{
    pw::Ref<pw::Object> obj(keelbase::KeyValuePair::make(pw::Variant(int32_t(1)), pw::Variant(int32_t(2))));
    const QString name = QStringLiteral("GetHashCode");
    pw::Args none;
    for (auto _ : state) benchmark::DoNotOptimize(pw::invoke(*obj, name, pw::kMethod, none));
}
BENCHMARK(lateBoundValueClassByName);

void lateBoundIntById(benchmark::State& state)
{
    pw::Ref<pw::Object> obj(pw::makeRef<Called>());
    const int32_t id = obj->memberTable()->idOfName(QStringLiteral("Count"));
    pw::Args none;
    for (auto _ : state) benchmark::DoNotOptimize(pw::invoke(*obj, id, pw::kMethod, none));
}
BENCHMARK(lateBoundIntById);

void qtInvokeIntByIndex(benchmark::State& state)
{
    CalledQ obj;
    const QMetaMethod method = obj.metaObject()->method(obj.metaObject()->indexOfMethod("Count()"));
    int result = 0;
    for (auto _ : state) {
        method.invoke(&obj, Q_RETURN_ARG(int, result));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(qtInvokeIntByIndex);

// Interface casts on an object with four interfaces.
class IFirst : public virtual pw::Object {
public:
    virtual int first() = 0;
};
class ISecond : public virtual pw::Object {
public:
    virtual int second() = 0;
};
class IThird : public virtual pw::Object {
public:
    virtual int third() = 0;
};
class IFourth : public virtual pw::Object {
public:
    virtual int fourth() = 0;
};
class IMissing : public virtual pw::Object {
public:
    virtual int missing() = 0;
};

class Casted : public virtual IFirst, public virtual ISecond, public virtual IThird, public virtual IFourth {
public:
    int first() override { return 1; }
    int second() override { return 2; }
    int third() override { return 3; }
    int fourth() override { return 4; }
};

class CastedQ : public QObject, public IFirstQ, public ISecondQ, public IThirdQ, public IFourthQ {
    Q_OBJECT
    Q_INTERFACES(IFirstQ ISecondQ IThirdQ IFourthQ)
public:
    int first() override { return 1; }
    int second() override { return 2; }
    int third() override { return 3; }
    int fourth() override { return 4; }
};

template <class I>
void refCastTo(benchmark::State& state)
{
    pw::Ref<pw::Object> obj(pw::makeRef<Casted>());
    for (auto _ : state) benchmark::DoNotOptimize(pw::refCast<I>(obj));
}
BENCHMARK(refCastTo<IThird>)->Name("refCastImplemented");
BENCHMARK(refCastTo<IMissing>)->Name("refCastUnimplemented");

template <class I>
void dynamicCastTo(benchmark::State& state)
{
    pw::Ref<pw::Object> held(pw::makeRef<Casted>());
    pw::Object* obj = held.get();
    benchmark::DoNotOptimize(obj);
    for (auto _ : state) benchmark::DoNotOptimize(dynamic_cast<I*>(obj));
}
BENCHMARK(dynamicCastTo<IThird>)->Name("dynamicCastImplemented");
BENCHMARK(dynamicCastTo<IMissing>)->Name("dynamicCastUnimplemented");

template <class I>
void qobjectCastTo(benchmark::State& state)
{
    CastedQ held;
    QObject* obj = &held;
    benchmark::DoNotOptimize(obj);
    for (auto _ : state) benchmark::DoNotOptimize(qobject_cast<I*>(obj));
}
BENCHMARK(qobjectCastTo<IThirdQ>)->Name("qobjectCastImplemented");
BENCHMARK(qobjectCastTo<IMissingQ>)->Name("qobjectCastUnimplemented");

// Copy and destroy of a held value.
template <class V>
void copyAndDestroy(benchmark::State& state, const V& value)
{
    for (auto _ : state) {
        V copy(value);
        benchmark::DoNotOptimize(copy);
    }
}

// Made at run time: a literal's text is not counted and would copy for free.
const QString kShortText = QString::fromLatin1("Hello");

void variantInteger(benchmark::State& state) { copyAndDestroy(state, pw::Variant(int32_t(42))); }
void qvariantInteger(benchmark::State& state) { copyAndDestroy(state, QVariant(42)); }
void variantText(benchmark::State& state) { copyAndDestroy(state, pw::Variant(kShortText)); }
void qvariantText(benchmark::State& state) { copyAndDestroy(state, QVariant(kShortText)); }
void variantObject(benchmark::State& state)
{
    copyAndDestroy(state, pw::Variant(pw::Ref<pw::Object>(pw::makeRef<Casted>())));
}
// A QObject* is what a QVariant usually holds; the shared pointer is the
// counted peer of our reference.
void qvariantObject(benchmark::State& state)
{
    CastedQ obj;
    copyAndDestroy(state, QVariant::fromValue<QObject*>(&obj));
}
void qvariantSharedObject(benchmark::State& state)
{
    copyAndDestroy(state, QVariant::fromValue(QSharedPointer<QObject>(new CastedQ)));
}
BENCHMARK(variantInteger);
BENCHMARK(qvariantInteger);
BENCHMARK(variantText);
BENCHMARK(qvariantText);
BENCHMARK(variantObject);
BENCHMARK(qvariantObject);
BENCHMARK(qvariantSharedObject);

}  // namespace

#include "protocol_bench.moc"
