/*
 * Reads a codec list from the graphics layer once, in the base constructor, and answers searches
 * and indexed reads from that copy. The encoder and decoder classes differ in the reader function
 * and class name they pass up. Both searches share one first-match loop, and Item copies a record
 * into a separate object. After a failed read, searches answer false while Item raises.
 */
#include "paintwell/gdiplus/ImageCodecList.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/graphics/GdipImage.h"

namespace paintwell {

namespace gdip = pw::gdip;

namespace {
const pw::ClassRegistration codecInfoClass{kLibraryName, "cImageCodecInfo",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<cImageCodecInfo>()); }};
const pw::ClassRegistration encoderListClass{kLibraryName, "cImageEncoderList",
                                             [] { return pw::Ref<pw::Object>(pw::makeRef<cImageEncoderList>()); }};
const pw::ClassRegistration decoderListClass{kLibraryName, "cImageDecoderList",
                                             [] { return pw::Ref<pw::Object>(pw::makeRef<cImageDecoderList>()); }};
}  // namespace

Clsid cImageCodecInfo::ClassID() const { return mGDIPlus::ClsidFromUuid(info_.Clsid); }
Clsid cImageCodecInfo::FormatID() const { return mGDIPlus::ClsidFromUuid(info_.FormatID); }

const pw::MemberTable* cImageCodecInfo::memberTable() const
{
    using pw::bind::member;
    using C = cImageCodecInfo;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Clsid", member(&C::ClassID))
                               .get("CodecName", member(&C::CodecName))
                               .get("DllName", member(&C::DllName))
                               .get("FilenameExtension", member(&C::FilenameExtension))
                               .get("flags", member(&C::flags))
                               .get("FormatDescription", member(&C::FormatDescription))
                               .get("FormatID", member(&C::FormatID))
                               .get("MimeType", member(&C::MimeType))
                               .get("SigCount", member(&C::SigCount))
                               .get("SigMask", member(&C::SigMask))
                               .get("SigPattern", member(&C::SigPattern))
                               .get("SigSize", member(&C::SigSize))
                               .get("Version", member(&C::Version)));
    return &table;
}

ImageCodecList::ImageCodecList(Reader read, const char* className) : className_(className)
{
    init_ = read(codecs_) == gdip::Status::Ok;
    // A reader may have added records before failing; dropping them makes Count 0 whenever Init is
    // false.
    if (!init_) codecs_.clear();
}

// Stops at the first match in list order. With no match the caller's ClassIDReturn is left as it
// was, so test the bool before using the value.
template <class Match>
bool ImageCodecList::find(Match match, Clsid& ClassIDReturn) const
{
    for (const auto& codec : codecs_) {
        if (match(codec)) {
            ClassIDReturn = mGDIPlus::ClsidFromUuid(codec.Clsid);
            return true;
        }
    }
    return false;
}

bool ImageCodecList::GetEncoderClsidFromExtension(const QString& Extension, Clsid& ClassIDReturn) const
{
    // A plain substring test on the codec's extension text: against *.JPG;*.JPEG, both JPG and JP
    // match but jpg does not, and an empty Extension matches the first codec.
    return find([&](const gdip::ImageCodecInfo& c) { return c.FilenameExtension.contains(Extension); }, ClassIDReturn);
}

bool ImageCodecList::GetEncoderClsidFromMimeType(const QString& MimeType, Clsid& ClassIDReturn) const
{
    // The whole text must agree: IMAGE/PNG finds image/png, while png alone does not.
    return find([&](const gdip::ImageCodecInfo& c) { return c.MimeType.compare(MimeType, Qt::CaseInsensitive) == 0; },
                ClassIDReturn);
}

pw::Ref<cImageCodecInfo> ImageCodecList::Item(int32_t Index) const
{
    // With three codecs, 1 to 3 pass and 0 or 4 raise. The error's source names the concrete list
    // class, not this base.
    if (!init_ || Index < 1 || Index > Count())
        pw::raise(pw::err::kInvalidPropertyValue, QString::fromLatin1(kLibraryName) + u'.' + QString::fromLatin1(className_),
                  QStringLiteral("Invalid property value"));
    auto info = pw::makeRef<cImageCodecInfo>();
    // Index 1 reads element 0. The record is copied, so the info object stays usable after the
    // list is gone.
    info->fInit(codecs_[size_t(Index - 1)]);
    return info;
}

template <class Self>
const pw::MemberTable& ImageCodecList::tableOf()
{
    using pw::bind::member;
    using L = ImageCodecList;
    // Each Self gets a table of its own, its entries bound to the derived class though the methods
    // live in the base. DISPID_VALUE marks Item as the default member.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Count", member<Self>(&L::Count))
                               .method("GetEncoderClsidFromExtension", member<Self>(&L::GetEncoderClsidFromExtension))
                               .method("GetEncoderClsidFromMimeType", member<Self>(&L::GetEncoderClsidFromMimeType))
                               .get("Init", member<Self>(&L::Init))
                               .get("Item", member<Self>(&L::Item), pw::DISPID_VALUE));
    return table;
}

// The base keeps the name as a bare pointer, so it must outlive the list, as a string literal
// does.
cImageEncoderList::cImageEncoderList() : ImageCodecList(&gdip::getImageEncoders, "cImageEncoderList") {}
const pw::MemberTable* cImageEncoderList::memberTable() const { return &tableOf<cImageEncoderList>(); }

cImageDecoderList::cImageDecoderList() : ImageCodecList(&gdip::getImageDecoders, "cImageDecoderList") {}
const pw::MemberTable* cImageDecoderList::memberTable() const { return &tableOf<cImageDecoderList>(); }

}  // namespace paintwell
