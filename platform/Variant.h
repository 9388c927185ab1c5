#pragma once
// The tagged value of the system: an Automation-style variant that keeps the
// kind codes callers compare against, plus arrays with lower bounds that tell
// "never sized" from "sized and empty".
//
// Conversions follow the Automation rules the system relies on, without any
// locale: "." is the decimal point, dates have one fixed text form
// ("yyyy-MM-dd HH:mm:ss"), integers round halves to the even neighbour.

#include "platform/Api.h"
#include "platform/Error.h"
#include "platform/Object.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace pw {

// Kind codes.
namespace vt {
enum : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Unknown = 13,
    Decimal = 14,
    Byte = 17,
    Record = 36,
    Array = 8192,
};
}

// Currency: a 64-bit count of ten-thousandths.
struct PW_PLATFORM_API Currency {
    int64_t scaled = 0;
    static constexpr int64_t kScale = 10000;
    double toDouble() const { return static_cast<double>(scaled) / kScale; }
    friend bool operator==(Currency, Currency) = default;
};

// Date: days since 30 December 1899; the fraction is the time of day.
struct PW_PLATFORM_API Date {
    double days = 0;
    friend bool operator==(Date, Date) = default;
};

// An error value (Automation SCODE). The missing-argument marker is the error
// value DISP_E_PARAMNOTFOUND.
struct PW_PLATFORM_API ErrorCode {
    int32_t scode = 0;
    friend bool operator==(ErrorCode, ErrorCode) = default;
};

// Decimal: a 96-bit unsigned mantissa, a power-of-ten scale (0..28) and a sign.
struct PW_PLATFORM_API Decimal {
    uint32_t hi = 0;
    uint64_t lo = 0;
    uint8_t scale = 0;
    bool negative = false;

    static Decimal fromInt64(int64_t v);
    // Nearest decimal with at most 15 significant digits; raises 6 when out of range.
    static Decimal fromDouble(double v);
    // A number text as text::parseNumber reads it ("-12.50", "1E3"), rounded
    // once to 28 places at most (halves to even); nullopt when not one or out
    // of range.
    static std::optional<Decimal> fromText(const QString& text);
    double toDouble() const;
    QString toString() const;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// A user-defined record. Records are opaque to the system: it only carries
// them and refuses to persist them.
struct PW_PLATFORM_API Record {
    QString typeName;
};

class Array;
namespace detail {
struct ArrayStore;
template <class T>
concept NotText = !std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>;
}  // namespace detail

class PW_PLATFORM_API Variant {
public:
    Variant() noexcept : int_(0) {}
    Variant(bool v) noexcept : int_(v ? -1 : 0), type_(vt::Boolean) {}
    Variant(uint8_t v) noexcept : int_(v), type_(vt::Byte) {}
    Variant(int16_t v) noexcept : int_(v), type_(vt::Integer) {}
    Variant(int32_t v) noexcept : int_(v), type_(vt::Long) {}
    Variant(float v) noexcept : double_(v), type_(vt::Single) {}
    Variant(double v) noexcept : double_(v), type_(vt::Double) {}
    Variant(Currency v) noexcept : int_(v.scaled), type_(vt::Currency) {}
    Variant(Date v) noexcept : double_(v.days), type_(vt::Date) {}
    Variant(ErrorCode v) noexcept : int_(v.scode), type_(vt::Error) {}
    Variant(const Decimal& v) noexcept : decimal_(v), type_(vt::Decimal) {}
    Variant(QString v) noexcept : string_(std::move(v)), type_(vt::String) {}
    Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
    Variant(const char16_t* text) : Variant(QString::fromUtf16(text)) {}
    template <class T>
    Variant(const Ref<T>& obj) noexcept : object_(obj), type_(vt::Object)
    {
    }
    template <class T>
    Variant(Ref<T>&& obj) noexcept : object_(std::move(obj)), type_(vt::Object)
    {
    }
    Variant(std::nullptr_t) noexcept : object_(), type_(vt::Object) {}
    Variant(Array array);
    Variant(std::shared_ptr<const Record> record) noexcept : record_(std::move(record)), type_(vt::Record) {}

    // No silent narrowing of 64-bit or unsigned integers.
    Variant(long) = delete;
    Variant(long long) = delete;
    Variant(unsigned) = delete;
    Variant(unsigned long) = delete;
    Variant(unsigned long long) = delete;
    // Nor a pointer turned into a Boolean: only texts come as pointers, and an
    // object comes as its Ref.
    template <detail::NotText T>
    Variant(T*) = delete;

    Variant(const Variant& other) : type_(other.type_)
    {
        if (isTrivial(storageOf(type_)))
            copyTrivial(other);
        else
            copyFrom(other);
    }
    Variant(Variant&& other) noexcept : type_(other.type_)
    {
        if (isTrivial(storageOf(type_)))
            copyTrivial(other);
        else
            moveFrom(other);
    }
    // Inline for plain values, which most call arguments are.
    Variant& operator=(const Variant& other)
    {
        if (!isPlain() || !other.isPlain()) return copyAssign(other);
        type_ = other.type_;
        copyTrivial(other);
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept
    {
        if (!isPlain() || !other.isPlain()) return moveAssign(other);
        type_ = other.type_;
        copyTrivial(other);
        return *this;
    }
    ~Variant()
    {
        if (!isTrivial(storageOf(type_))) destroy();
    }

    static Variant null();
    static Variant missing();
    // A Boolean holding a raw 16-bit word as stored (true is -1, but stored
    // data may hold any other non-zero word; it converts to that number).
    static Variant booleanFromRaw(int16_t word);
    // An object reference of the kind "no dispatch interface" (13).
    static Variant unknown(Ref<Object> obj);
    // A sized 1-D byte array with lower bound 0.
    static Variant fromBytes(const QByteArray& bytes);

    // The raw kind code, arrays with vt::Array added.
    uint16_t type() const { return type_; }
    uint16_t baseType() const { return type_ & ~uint16_t(vt::Array); }

    bool isEmpty() const { return type_ == vt::Empty; }
    bool isNull() const { return type_ == vt::Null; }
    bool isError() const { return type_ == vt::Error; }
    bool isMissing() const { return type_ == vt::Error && int_ == DISP_E_PARAMNOTFOUND; }
    bool isArray() const { return (type_ & vt::Array) != 0; }
    bool isObject() const { return type_ == vt::Object || type_ == vt::Unknown; }
    bool isNothing() const { return isObject() && !object_; }
    bool isString() const { return type_ == vt::String; }
    bool isByteArray() const { return type_ == (vt::Array | vt::Byte); }
    // A value that refers to nothing: a copy shares nothing, its end frees nothing.
    bool isPlain() const { return isTrivial(storageOf(type_)); }
    // Kinds 2..6, 14, 17 and Boolean: values that take part in arithmetic.
    bool isNumber() const;

    // Conversions. Each raises the Automation error when the value cannot be
    // converted: 13 type mismatch, 6 overflow, 94 invalid use of Null.
    // Inline for the integer kinds, which flags, counts and statuses are.
    bool toBool() const
    {
        return storageOf(type_) == Storage::Int && type_ != vt::Error ? int_ != 0 : toBoolConverted();
    }
    uint8_t toByte() const;
    int16_t toInteger() const;
    int32_t toLong() const
    {
        return type_ == vt::Long || type_ == vt::Integer || type_ == vt::Boolean || type_ == vt::Byte
                   ? static_cast<int32_t>(int_)
                   : toLongConverted();
    }
    float toSingle() const;
    double toDouble() const;
    Currency toCurrency() const;
    Date toDate() const;
    Decimal toDecimal() const;
    QString toString() const;
    // The held object; Nothing for a Nothing reference. Other kinds raise 13.
    Ref<Object> toObject() const;
    // The held text or object itself, for reading in place; nullptr when
    // the value is of another kind (or Nothing).
    const QString* heldString() const { return type_ == vt::String ? &string_ : nullptr; }
    Object* heldObject() const { return isObject() ? object_.get() : nullptr; }
    // The value converted to the given kind (an array kind only for the same kind).
    Variant changeType(uint16_t kind) const;

    ErrorCode errorCode() const;
    const Array& array() const;  // raises 13 when not an array
    QByteArray toBytes() const;  // a byte array's bytes; raises 13 for other kinds
    std::shared_ptr<const Record> record() const;

    // Changes the held array in place: edit(Array&) runs on this variant's
    // own copy (raises 13 when not an array) and answers what edit answers.
    // The array is reachable only inside edit, and a copy of this variant
    // taken meanwhile is a copy of its own, so no write ever reaches another
    // variant.
    template <class F>
    auto editArray(F&& edit)
    {
        ArrayEdit scope(*this);
        return std::forward<F>(edit)(scope.array());
    }

    // Identity of kind and raw value (used by tests and containers; not the
    // language's "=" comparison).
    bool sameAs(const Variant& other) const;

private:
    // What the kind code keeps in the union.
    enum class Storage : uint8_t { None, Int, Double, Decimal, String, Object, Array, Record };
    static constexpr Storage storageOf(uint16_t type) noexcept
    {
        if (type & vt::Array) return Storage::Array;
        switch (type) {
            case vt::Boolean:
            case vt::Byte:
            case vt::Integer:
            case vt::Long:
            case vt::Currency:
            case vt::Error: return Storage::Int;
            case vt::Single:
            case vt::Double:
            case vt::Date: return Storage::Double;
            case vt::Decimal: return Storage::Decimal;
            case vt::String: return Storage::String;
            case vt::Object:
            case vt::Unknown: return Storage::Object;
            case vt::Record: return Storage::Record;
            default: return Storage::None;
        }
    }
    static constexpr bool isTrivial(Storage s) noexcept { return s <= Storage::Decimal; }
    void copyTrivial(const Variant& other) noexcept
    {
        switch (storageOf(type_)) {
            case Storage::Int: int_ = other.int_; break;
            case Storage::Double: double_ = other.double_; break;
            case Storage::Decimal: new (&decimal_) Decimal(other.decimal_); break;
            default: int_ = 0;
        }
    }
    void copyFrom(const Variant& other);
    void moveFrom(Variant& other) noexcept;
    Variant& copyAssign(const Variant& other);
    Variant& moveAssign(Variant& other) noexcept;
    void destroy() noexcept;
    bool toBoolConverted() const;
    int32_t toLongConverted() const;

    // Each storage's accessor; asking one for another kind's storage is a
    // fault of this class, never of its callers.
    void expect(Storage s) const;
    int64_t intValue() const;
    double doubleValue() const;
    const QString& stringValue() const;
    const Decimal& decimalValue() const;

    // The scope of editArray: this variant's array unshared and marked as
    // not to be shared until the scope ends.
    class ArrayEdit {
    public:
        explicit ArrayEdit(Variant& owner);
        ~ArrayEdit();
        ArrayEdit(const ArrayEdit&) = delete;
        ArrayEdit& operator=(const ArrayEdit&) = delete;
        Array& array() const;

    private:
        detail::ArrayStore* store_;
    };

    union {
        int64_t int_;
        double double_;
        Decimal decimal_;
        QString string_;
        Ref<Object> object_;
        detail::ArrayStore* array_;
        std::shared_ptr<const Record> record_;
    };
    // The one kind tag: it alone tells which member of the union is alive.
    uint16_t type_ = vt::Empty;
};

static_assert(sizeof(Variant) == 32);

struct PW_PLATFORM_API ArrayBound {
    int32_t lower = 0;
    int32_t count = 0;
    int32_t upper() const { return lower + count - 1; }
    friend bool operator==(ArrayBound, ArrayBound) = default;
};

// An array of one element kind. Elements are stored in the Automation order:
// the first index varies fastest. Byte arrays keep their bytes in a QByteArray.
class PW_PLATFORM_API Array {
public:
    // A never-sized array of the given element kind.
    explicit Array(uint16_t elementType = vt::Variant);
    // A sized 1-D array; count may be 0 ("sized and empty").
    static Array sized(uint16_t elementType, int32_t lower, int32_t count);
    static Array sized(uint16_t elementType, std::vector<ArrayBound> bounds);
    static Array fromBytes(const QByteArray& bytes);
    static Array fromList(const std::vector<Variant>& items, uint16_t elementType = vt::Variant);

    uint16_t elementType() const { return elementType_; }
    bool isSized() const { return !bounds_.empty(); }
    int dims() const { return static_cast<int>(bounds_.size()); }
    const std::vector<ArrayBound>& bounds() const { return bounds_; }
    // Bounds of dimension dim (1-based); raise 9 when never sized or no such dimension.
    int32_t lbound(int dim = 1) const;
    int32_t ubound(int dim = 1) const;
    // Number of elements in all dimensions (0 when never sized).
    int64_t size() const;

    // Resizes, dropping the content.
    void redim(std::vector<ArrayBound> bounds);
    // Resizes the last dimension keeping the content (1-D: the first count elements).
    void redimPreserve(int32_t count);
    // Back to never sized.
    void erase();

    // Element access by 1-D index or by one index per dimension; out of range raises 9.
    Variant get(int32_t index) const;
    Variant get(std::span<const int32_t> indexes) const;
    void set(int32_t index, const Variant& value);
    void set(std::span<const int32_t> indexes, const Variant& value);
    // Element access by 0-based position in storage order.
    Variant at(int64_t position) const;
    void setAt(int64_t position, const Variant& value);
    // The elements in storage order, for every kind but bytes (none there).
    std::span<const Variant> items() const { return items_; }

    // Byte arrays only. setBytes makes the array 1-D, keeping its lower bound.
    const QByteArray& bytes() const;
    void setBytes(const QByteArray& bytes);

private:
    int64_t position(std::span<const int32_t> indexes) const;
    Variant coerce(const Variant& value) const;
    void allocate();

    uint16_t elementType_;
    std::vector<ArrayBound> bounds_;
    QByteArray bytes_;            // vt::Byte
    std::vector<Variant> items_;  // every other kind
};

// Text <-> number and date forms used by the conversions, exposed for the
// helpers that test texts without converting them.
namespace text {
// Lenient number reader: blanks around, sign, digits with "." and an exponent
// ("E" or "D"), or "&H"/"&O" integers. nullopt when the text is not a number
// or is past the double's range; a value too small for a double reads as 0.
PW_PLATFORM_API std::optional<double> parseNumber(const QString& text);
// Date forms "yyyy-M-d", "yyyy/M/d" (years 100 to 9999, one or two digits
// for month and day), each with an optional time "H:m[:s]" (one or two
// digits each), or a time alone.
PW_PLATFORM_API std::optional<Date> parseDate(QStringView text);
inline std::optional<Date> parseDate(const QString& text) { return parseDate(QStringView(text)); }
// The date parseDate reads for that day and second of the day; nullopt for
// a day that is no date or lies outside its years.
PW_PLATFORM_API std::optional<Date> calendarDate(int year, int month, int day, int seconds);
PW_PLATFORM_API QString formatDate(Date date);
PW_PLATFORM_API QString formatDouble(double value, int significantDigits = 15);

// The number a text begins with (Val): blanks are skipped anywhere, reading
// stops at the first character that cannot continue the number, no number
// reads as 0. Raises 6 for a number past the double's range.
PW_PLATFORM_API double leadingNumber(const QString& input);

// The whole-text wildcard match (Like), letter case counting: "*" any run,
// "?" any one character, "#" one decimal digit, "[list]" one character of
// the list (with ranges "a-z"), "[!list]" one character not in it, "[]" no
// character at all; any other character matches itself. False for a pattern
// with an unclosed "[".
PW_PLATFORM_API bool wildcardMatch(const QString& text, const QString& pattern);

// The interval boundaries crossed from first to second (second minus first):
// "yyyy" years, "q" quarters, "m" months, "y" and "d" days, "w" whole weeks
// of seven days, "ww" calendar weeks beginning on Sunday, "h" hours, "n"
// minutes, "s" seconds. Raises 5 for another interval, 6 when the count
// does not fit 32 bits.
PW_PLATFORM_API int32_t dateDiff(QStringView interval, Date first, Date second);
}  // namespace text

// Round half to even, as the integer conversions do.
PW_PLATFORM_API double roundHalfEven(double value);

}  // namespace pw
