#pragma once
// The numbered errors of record sets and engines. The numbers are the ones
// database clients already test for.

#include <QString>

#include <cstdint>

namespace pw::data {

inline const QString kDataSource = QStringLiteral("Recordset");

// Arguments of the wrong type, out of range or in conflict (a bad criterion,
// sort text or bookmark among them).
inline constexpr int32_t kErrBadArguments = 3001;
// The cursor is at BOF or EOF, or the current row has been deleted.
inline constexpr int32_t kErrNoCurrentRecord = 3021;
// No field of that name or position.
inline constexpr int32_t kErrItemNotFound = 3265;
// Bytes that are not a record set of ours.
inline constexpr int32_t kErrBadRecordsetForm = 3709;
// The object must be open, or closed, for the operation.
inline constexpr int32_t kErrObjectClosed = 3704;
inline constexpr int32_t kErrObjectOpen = 3705;
// A value that the field cannot hold (a Null in a field that takes none, a
// text where a number belongs).
inline constexpr int32_t kErrFieldValue = 3421;
// Stopped at a limit: a statement or a move past its time limit, or a
// move that needs every row of a source that has more than the row limit.
// Nothing of the stopped work remains.
inline constexpr int32_t kErrLimitReached = static_cast<int32_t>(0x80040E31u);

}  // namespace pw::data
