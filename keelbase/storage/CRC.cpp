#include "keelbase/storage/CRC.h"

#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <libdeflate.h>

namespace keelbase {

namespace {
const pw::ClassRegistration crcClass{"Keelbase", "CRC", [] { return pw::Ref<pw::Object>(pw::makeRef<CRC>()); }};
}  // namespace

pw::Variant CRC::AddBytes(pw::Variant& bytArray)
{
    if (!bytArray.isEmpty() && !bytArray.isByteArray()) pw::raise(pw::err::kTypeMismatch);
    if (modFuncsForStorage::IsArrayEmpty(bytArray)) return {};
    const QByteArray& bytes = bytArray.array().bytes();
    // libdeflate's CRC-32 (carry-less multiply where the CPU has it) complements
    // on the way in and out, as zlib's does; undo both to run the raw register.
    register_ = ~libdeflate_crc32(~register_, bytes.constData(), size_t(bytes.size()));
    return Value();
}

pw::Variant CRC::CalculateBytes(pw::Variant& bytArray)
{
    Clear();
    return AddBytes(bytArray);
}

pw::Variant CRC::Value() const { return pw::Variant(int32_t(~register_)); }

void CRC::LetValue(const pw::Variant& v) { register_ = uint32_t(v.toLong()); }

QString CRC::HexValue() const { return QString::number(~register_, 16).toUpper(); }

const pw::MemberTable* CRC::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("AddBytes", member(&CRC::AddBytes))
                                                                 .method("CalculateBytes", member(&CRC::CalculateBytes))
                                                                 .get("Value", member(&CRC::Value))
                                                                 .let("Value", member(&CRC::LetValue))
                                                                 .get("HexValue", member(&CRC::HexValue))
                                                                 .method("Clear", member(&CRC::Clear)));
    return &table;
}

}  // namespace keelbase
