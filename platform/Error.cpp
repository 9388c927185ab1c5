/*
 * Builds the numbered exception and throws it, filling in a standard description when the caller
 * gives none.
 */
#include "platform/Error.h"

namespace pw {

Error::Error(int32_t number, QString source, QString description)
    : number_(number), source_(std::move(source)), description_(std::move(description))
{
    // Composed now so that what() can hand out a stable pointer without allocating. The parameters
    // have been moved from, so the members are read. Source and description go in with one arg
    // call, which keeps a "%3" inside the source from being replaced. Example: "9
    // (DataObjectFiles): Subscript out of range".
    what_ = QStringLiteral("%1 (%2): %3").arg(number_).arg(source_, description_).toStdString();
}

QString standardErrorText(int32_t number)
{
    switch (number) {
        case err::kInvalidCall: return QStringLiteral("Invalid procedure call or argument");
        case err::kOverflow: return QStringLiteral("Overflow");
        case err::kOutOfMemory: return QStringLiteral("Out of memory");
        case err::kSubscriptOutOfRange: return QStringLiteral("Subscript out of range");
        case err::kDivisionByZero: return QStringLiteral("Division by zero");
        case err::kTypeMismatch: return QStringLiteral("Type mismatch");
        case err::kFileNotFound: return QStringLiteral("File not found");
        case err::kPathFileAccess: return QStringLiteral("Path/File access error");
        case err::kObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
        case err::kInvalidUseOfNull: return QStringLiteral("Invalid use of Null");
        case err::kInvalidFileFormat: return QStringLiteral("Invalid file format");
        case err::kCannotCreateObject: return QStringLiteral("ActiveX component can't create object");
        case err::kMemberNotFound: return QStringLiteral("Object doesn't support this property or method");
        case err::kInvalidPropertyValue: return QStringLiteral("Invalid property value");
        case err::kWrongArgumentCount:
            return QStringLiteral("Wrong number of arguments or invalid property assignment");
        // Numbers outside the table, such as 461 from DragData, end up with an empty description
        // unless the caller passes one.
        default: return {};
    }
}

void raise(int32_t number, const QString& source, const QString& description)
{
    throw Error(number, source, description.isEmpty() ? standardErrorText(number) : description);
}

}  // namespace pw
