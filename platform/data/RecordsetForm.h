#pragma once
// Our binary form of a record set, read and written in one place (see the
// layout beside the reader). Library-internal.

#include "platform/SystemStream.h"
#include "platform/data/Recordset.h"

#include <vector>

namespace pw::data {

class RecordsetForm {
public:
    // rows: the rows to write, each with a value per field.
    static void write(SystemStream& stream, bool open, const std::vector<FieldInfo>& fields,
                      const std::vector<const std::vector<Variant>*>& rows);
    // Raises 3709 for bytes that are not our form or are cut; the stream's
    // position is then where it was.
    static Ref<Recordset> read(SystemStream& stream);
};

}  // namespace pw::data
