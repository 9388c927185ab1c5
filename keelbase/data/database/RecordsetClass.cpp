// The record set among the standard objects: bags write it as a record of
// its class identifier with our binary form, and read such a record back
// into a record set. Bytes of another implementation read as an object that
// cannot be made, and reading goes on.

#include "keelbase/serial/StandardObjects.h"
#include "platform/data/Recordset.h"

namespace keelbase {

namespace {

pw::Ref<pw::Object> loadRecordset(pw::SystemStream& stream)
{
    try {
        return pw::data::Recordset::load(stream);
    } catch (const pw::Error&) {
        return {};  // the reader has left the stream where it was
    }
}

const StandardObjectRegistration recordsetClass{
    {kRecordsetClassId,
     [](const pw::Object& o) { return dynamic_cast<const pw::data::Recordset*>(&o) != nullptr; },
     loadRecordset,
     {}}};

}  // namespace

}  // namespace keelbase
