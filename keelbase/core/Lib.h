#pragma once
// Lib: the door to the core library. Any number of Lib objects on a thread
// share that thread's state (main path, registry, static objects).

#include "interfaces/Library.h"

namespace keelbase {

class Lib : public virtual pw::ILib {
public:
    // ILib
    void Abount() override;
    QString Name() override;
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override;
    pw::Ref<pw::Object> Convert(pw::Variant& oToConvert, const QString& sClassName) override;
    pw::Ref<pw::Object> NullInstance(const QString& sClassName) override { return {}; }
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }
    pw::Ref<pw::Object> Classes() override { return {}; }
};

}  // namespace keelbase
