#include "keelbase/core/Lib.h"

#include "keelbase/core/ThreadState.h"

namespace keelbase {

void Lib::Abount() {}

QString Lib::Name() { return QString::fromUtf16(kLibraryTitle); }

pw::Ref<pw::Object> Lib::NewInstance(const QString&) { return {}; }

pw::Ref<pw::Object> Lib::Convert(pw::Variant&, const QString&) { return {}; }

}  // namespace keelbase
