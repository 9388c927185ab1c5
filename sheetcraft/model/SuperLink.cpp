#include "sheetcraft/model/SuperLink.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/Url.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace sheetcraft {

namespace {
const pw::ClassRegistration superLinkClass{"Sheetcraft", "SuperLink",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<SuperLink>()); }};
}  // namespace

SuperLink::SuperLink() { modMain::RegisterLibrary(); }

SuperLink::SuperLink(LibraryRegistered) {}

SuperLink::~SuperLink() = default;

pw::Ref<sheetcraft::Url> SuperLink::Url()
{
    if (!url_) {
        url_ = pw::makeRef<sheetcraft::Url>();
        if (fileUrlPending_) url_->Init(qoSrcFile, QString());
        fileUrlPending_ = false;
    }
    return url_;
}

void SuperLink::SetUrl(const pw::Ref<sheetcraft::Url>& value)
{
    url_ = value;
    fileUrlPending_ = false;
}

bool SuperLink::Equals(const pw::Ref<SuperLink>& B) { return B && B->action_ == action_ && Url()->Equals(B->Url()); }

void SuperLink::Rebirth(const pw::Ref<SuperLink>& r)
{
    if (r) Init(r->action_, r->fileUrlPending_ ? r->Url() : r->url_);
}

pw::Ref<SuperLink> SuperLink::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<SuperLink>(*this);
    auto copy = pw::makeRef<SuperLink>();
    copy->Rebirth(pw::Ref<SuperLink>(this));
    return copy;
}

void SuperLink::Init(int32_t lAction, const pw::Ref<sheetcraft::Url>& oUrl)
{
    action_ = lAction;
    SetUrl(oUrl);
}

bool SuperLink::IsEmpty() { return action_ == qoSLANone && Url()->IsEmpty(); }

QString SuperLink::ClassName() { return QStringLiteral("Sheetcraft.SuperLink"); }

void SuperLink::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("0"), pw::Variant(action_));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(Url()));
}

void SuperLink::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    readLong(op, QStringLiteral("0"), action_);
    pw::Ref<sheetcraft::Url> url;
    readObject(op, QStringLiteral("1"), url, Reader{u"SuperLink", {}});
    if (!url) url = pw::makeRef<sheetcraft::Url>();
    SetUrl(url);
}

const pw::MemberTable* SuperLink::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Action", member(&SuperLink::Action))
                                                                 .let("Action", member(&SuperLink::LetAction))
                                                                 .get("Url", member(&SuperLink::Url))
                                                                 .let("Url", member(&SuperLink::SetUrl))
                                                                 .set("Url", member(&SuperLink::SetUrl))
                                                                 .method("Equals", member(&SuperLink::Equals))
                                                                 .method("Rebirth", member(&SuperLink::Rebirth))
                                                                 .method("Clone", member(&SuperLink::Clone)));
    return &table;
}

}  // namespace sheetcraft
