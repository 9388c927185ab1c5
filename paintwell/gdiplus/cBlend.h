#pragma once
// The carriers of a gradient's blend (factors at relative positions) and of
// its preset colours (ARGB colours at relative positions), handed to and
// from the gradient brushes. Each holds copies: every array property copies
// on get and on let. Count is stored on its own: only Create, Create2 and
// Count (let) change it, and nothing compares it with the arrays; the
// brushes check it against the arrays they read.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/Variant.h"

namespace paintwell {

class PAINTWELL_API cBlend : public ValueObject {
public:
    // Both arrays 0 to lCount − 1, zero-filled (none below 1); answers an
    // empty Variant.
    pw::Variant Create(int32_t lCount);
    // Copies of both arrays, with their own bounds.
    pw::Variant Create2(const pw::Variant& sngFactors, const pw::Variant& sngPositions, int32_t lCount);
    pw::Variant Factors() const { return factors_; }
    void LetFactors(const pw::Variant& factors) { factors_ = factors; }
    pw::Variant positions() const { return positions_; }
    void Letpositions(const pw::Variant& positions) { positions_ = positions; }
    int32_t Count() const { return count_; }
    void LetCount(int32_t count) { count_ = count; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Variant factors_ = pw::Variant(pw::Array(pw::vt::Single));
    pw::Variant positions_ = pw::Variant(pw::Array(pw::vt::Single));
    int32_t count_ = 0;
};

class PAINTWELL_API cColorBlend : public ValueObject {
public:
    // Argbs (Long) and positions (Single) 0 to lCount − 1, zero-filled;
    // answers an empty Variant.
    pw::Variant Create(int32_t lCount);
    pw::Variant Create2(const pw::Variant& Argbs, const pw::Variant& sngPositions, int32_t lCount);
    // Count 0: an array never sized; else new cColor objects 0 to Count − 1
    // holding Argbs(0) to Argbs(Count − 1): a Count past Argbs raises 9, as
    // any read past an array does.
    pw::Variant Colors() const;
    // Argbs becomes 0 to the given array's upper bound, each element's ARGB
    // value (a zero-based array of cColor; a missing element raises 91).
    // Count stays.
    void LetColors(const pw::Variant& colors);
    pw::Variant Argbs() const { return argbs_; }
    void LetArgbs(const pw::Variant& argbs) { argbs_ = argbs; }
    pw::Variant positions() const { return positions_; }
    void Letpositions(const pw::Variant& positions) { positions_ = positions; }
    int32_t Count() const { return count_; }
    void LetCount(int32_t count) { count_ = count; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Variant argbs_ = pw::Variant(pw::Array(pw::vt::Long));
    pw::Variant positions_ = pw::Variant(pw::Array(pw::vt::Single));
    int32_t count_ = 0;
};

}  // namespace paintwell
