#pragma once
// The base of the library's singleton classes whose names end in "Static":
// their class metadata answers are fixed (short name, the thread's Lib as
// Parent, "Keelbase." and the name as text form, Nothing or False elsewhere).

#include "keelbase/core/Api.h"
#include "interfaces/Library.h"

namespace keelbase {

class KEELBASE_API StaticClass : public virtual pw::IClass {
public:
    explicit StaticClass(QString name) : name_(std::move(name)) {}

    QString Name() override { return name_; }
    pw::Ref<pw::ILib> Parent() override;
    pw::Ref<pw::Object> Host() override { return {}; }
    pw::Ref<pw::Object> NewInstance() override { return {}; }
    pw::Ref<pw::Object> NewInstances() override { return {}; }
    pw::Ref<pw::Object> NullInstance() override { return {}; }
    pw::Ref<pw::Object> NullInstances() override { return {}; }
    bool WithInstanceMember() override { return false; }
    bool IsTypeOf(pw::Variant&) override { return false; }
    pw::Ref<pw::Object> Convert(pw::Variant&) override { return {}; }
    QString ToString() override;

private:
    QString name_;
};

}  // namespace keelbase
