#pragma once
// The enumerators of the keyed lists (over a window of the elements) and of
// plain arrays. Both work on their own copy of the element array, so later
// changes to a list do not reach an enumerator made before them.

#include "keelbase/core/Api.h"
#include "interfaces/ObjectProtocol.h"

#include <vector>

namespace keelbase {

class KEELBASE_API pListEnumerator : public virtual pw::IEnumerator, public virtual pw::ICloneable, public virtual pw::IObject {
public:
    // A window of count elements from start; one that reaches past the end
    // yields nothing at all. Raises 6 when the window leaves the 32-bit range.
    void Init(int32_t count, std::vector<pw::Variant> items, int32_t start, int32_t windowCount);

    pw::Variant Current() override;
    bool MoveNext() override;
    void Reset() override;
    pw::Ref<pw::Object> Clone() override;
    pw::Ref<pw::Object> NewEnum() { return pw::Ref<pw::Object>(this); }

    bool Equals(pw::Variant& Value) override;
    int32_t GetHashcode() override;
    QString ToString() override;

private:
    int32_t count_ = 0;
    std::vector<pw::Variant> items_;
    int32_t startIndex_ = 0, endIndex_ = -1, position_ = -1;
    bool finished_ = false;
};

class KEELBASE_API pArrayEnumerator : public virtual pw::IEnumerator, public virtual pw::ICloneable, public virtual pw::IObject {
public:
    void Init(std::vector<pw::Variant> items, int32_t count);
    void InitAt(std::vector<pw::Variant> items, int32_t count, int32_t position);

    pw::Variant Current() override;
    bool MoveNext() override;
    void Reset() override { position_ = -1; }
    pw::Ref<pw::Object> Clone() override;
    pw::Ref<pw::Object> NewEnum() { return pw::Ref<pw::Object>(this); }

    bool Equals(pw::Variant& Value) override;
    int32_t GetHashcode() override;
    QString ToString() override;

private:
    std::vector<pw::Variant> items_;
    int32_t count_ = 0;
    int32_t position_ = -1;
};

}  // namespace keelbase
