/*
 * Registers the animation player as a creatable class and publishes its two reset methods by name.
 */
#include "layerdeck/layers/ILayerEventSinker.h"

#include "layerdeck/layers/Global.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace layerdeck {

namespace {
const pw::ClassRegistration animationPlayerClass{kLibraryName, "IAnimationPlayer",
                                                 [] { return pw::Ref<pw::Object>(pw::makeRef<IAnimationPlayer>()); }};
}  // namespace

const pw::MemberTable* IAnimationPlayer::memberTable() const
{
    using pw::bind::member;
    // Both methods are virtual, and a call through a pointer to a virtual member dispatches, so a
    // derived player that inherits this table has its own overrides called.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("ResetBackGround", member(&IAnimationPlayer::ResetBackGround))
                               .method("ResetForeGround", member(&IAnimationPlayer::ResetForeGround)));
    return &table;
}

}  // namespace layerdeck
