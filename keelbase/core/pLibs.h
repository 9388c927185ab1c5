#pragma once
// The thread's registry of class-library descriptors, and the class look-up
// over it.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

#include <vector>

namespace keelbase {

class KEELBASE_API pLibs : public virtual pw::ILibs {
public:
    bool Add(const pw::Ref<pw::ILib>& o) override;
    pw::Ref<pw::ILib> Item(const pw::Variant& Index) override;
    void Remove(const pw::Variant& Index) override;
    void RemoveAll() override { entries_.clear(); }
    void RemoveAt(int32_t Index) override { Remove(pw::Variant(Index)); }
    int32_t Count() override { return static_cast<int32_t>(entries_.size()); }
    // A text is a library name (letter case ignored), a 16- or 32-bit
    // integer a position; anything else, and every miss, gives -1.
    int32_t IndexOf(const pw::Variant& Index) override;

private:
    std::vector<pw::Ref<pw::ILib>> entries_;
};

// The thread's registry; on a new thread it holds the core library's own
// descriptor, so that objects of this library can be read back by name.
KEELBASE_API pw::Ref<pw::ILibs> threadLibs();

class KEELBASE_API ClassStatic : public StaticClass {
public:
    ClassStatic() : StaticClass("Class") {}

    pw::Ref<pw::IClass> Convert(const pw::Variant& o);
    // "Library.Class": Nothing unless the text has exactly one dot and the
    // library is registered. A registered library whose Classes is Nothing
    // raises 91, one whose Classes is no IClasses 438.
    pw::Ref<pw::IClass> GetClass(const QString& sPROGID);

    bool IsTypeOf(pw::Variant& o) override { return static_cast<bool>(Convert(o)); }
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }
};

}  // namespace keelbase
