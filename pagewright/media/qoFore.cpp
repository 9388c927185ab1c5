#include "pagewright/media/qoFore.h"

#include "paintwell/gdi/cGDIGraphics.h"
#include "platform/Binding.h"

namespace pagewright {

qoFore::qoFore(QWidget* parent, const QString& name) : UserControl(parent, name, noEvents(), QStringLiteral("qoFore"))
{
    setBackgroundTransparent(true);
}

qoFore::~qoFore() { terminateOnce(); }

void qoFore::Initial(const pw::Ref<paintwell::cGDIGraphics>& oGr) { surface_ = oGr; }

void qoFore::Paint()
{
    if (!surface_) return;
    if (const uint32_t dc = hDC())
        surface_->DrawToDc(int32_t(dc), 0, 0, surface_->Width(), surface_->Height(), 0, 0,
                           pw::Variant(kAnimationColorKey));
}

void qoFore::ReadPropertiesHandler(pw::IProperties&)
{
    // A designing container sees the control as a solid block.
    if (!UserMode()) setBackgroundTransparent(false);
}

const pw::MemberTable* qoFore::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable([this] {
        pw::MemberTable t = *UserControl::memberTable();
        t.method("Initial", member(&qoFore::Initial));
        return t;
    }());
    return &table;
}

}  // namespace pagewright
