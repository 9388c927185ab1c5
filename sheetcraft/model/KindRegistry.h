#pragma once
// The one entry of each page object kind. A kind's .cpp registers it once
// (a static KindRegistration) and the entry gives the rest: creation by
// name (the class registry), the names NewInstance takes and the page
// allow-list holds (Name, "Sheetcraft.Name", "Sheetwork.Name"), the
// older layout's conversion (a text that carried the kind's code becomes
// the kind, taking the text's object base) and its own fields in a dump.

#include "platform/ClassRegistry.h"
#include "sheetcraft/Api.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace sheetcraft {

class IWSObject;

// Where a kind describes its own fields, in its order, for a text form of
// the page; the form decides how each is written.
class SHEETCRAFT_API KindFields {
public:
    virtual ~KindFields() = default;
    virtual void text(const char* key, QStringView value) = 0;
    virtual void integer(const char* key, int32_t value) = 0;
    virtual void real(const char* key, double value) = 0;
    virtual void flag(const char* key, bool value) = 0;
    virtual void colour(const char* key, int32_t value) = 0;
    // Shown as given (a size "WxH", a list "a,b,c", a word).
    virtual void plain(const char* key, const QString& value) = 0;
};

struct KindEntry {
    // The class name without the library's prefix.
    const char* name;
    pw::Ref<pw::Object> (*make)();
    // The kind code older files stored it under as a text; 0 for none.
    int32_t oldLayoutCode = 0;
    // Its own fields (the common ones are every object's); may be null.
    void (*describe)(IWSObject& object, KindFields& out) = nullptr;
    // Further names it is made under (each exactly as given; a static array
    // ending in null, or null for none), and the one of its own three names
    // it is not made under (null for none).
    const char* const* alsoMadeAs = nullptr;
    const char* refusedName = nullptr;
};

// Registers a kind while the library loads.
class SHEETCRAFT_API KindRegistration {
public:
    explicit KindRegistration(const KindEntry& entry);

private:
    pw::ClassRegistration creation_;
};

template <class Kind>
pw::Ref<pw::Object> makeKind()
{
    return pw::Ref<pw::Object>(pw::makeRef<Kind>());
}

// Every registered kind, in registration order.
SHEETCRAFT_API const std::vector<KindEntry>& registeredKinds();
// The entry of the class name (with or without the library's prefix), or null.
SHEETCRAFT_API const KindEntry* findKind(QStringView className);

}  // namespace sheetcraft
