#pragma once
// The image encoders and decoders the GDI+ layer reports, read once when a
// list is made and kept, texts included, for its life: cImageEncoderList
// and cImageDecoderList, each entry handed out as a new cImageCodecInfo.
// Index 1 is the first codec, in the layer's order. Item raises 380 for an
// index outside 1 to Count, or on a list that could not be read; nothing
// else raises. A codec's signature bytes are byte arrays, never addresses.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/graphics/GdipTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace paintwell {

class PAINTWELL_API cImageCodecInfo : public ValueObject {
public:
    Clsid ClassID() const;
    QString CodecName() const { return info_.CodecName; }
    QString DllName() const { return info_.DllName; }
    QString FilenameExtension() const { return info_.FilenameExtension; }
    int32_t flags() const { return static_cast<int32_t>(info_.Flags); }
    QString FormatDescription() const { return info_.FormatDescription; }
    Clsid FormatID() const;
    QString MimeType() const { return info_.MimeType; }
    // The signatures as byte arrays: SigCount patterns of SigSize bytes
    // one after the other, and as many masks.
    int32_t SigCount() const { return static_cast<int32_t>(info_.SigCount); }
    pw::Array SigMask() const { return pw::Array::fromBytes(info_.SigMask); }
    pw::Array SigPattern() const { return pw::Array::fromBytes(info_.SigPattern); }
    int32_t SigSize() const { return static_cast<int32_t>(info_.SigSize); }
    int32_t Version() const { return static_cast<int32_t>(info_.Version); }

    // Library-internal: copies one codec's record.
    void fInit(const pw::gdip::ImageCodecInfo& info) { info_ = info; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::gdip::ImageCodecInfo info_;
};

class PAINTWELL_API ImageCodecList : public ValueObject {
public:
    int32_t Count() const { return static_cast<int32_t>(codecs_.size()); }
    // The first codec whose extension list contains Extension (case matters).
    bool GetEncoderClsidFromExtension(const QString& Extension, Clsid& ClassIDReturn) const;
    // The first codec whose MIME type is MimeType, case ignored.
    bool GetEncoderClsidFromMimeType(const QString& MimeType, Clsid& ClassIDReturn) const;
    bool Init() const { return init_; }
    pw::Ref<cImageCodecInfo> Item(int32_t Index) const;

protected:
    using Reader = pw::gdip::Status (*)(std::vector<pw::gdip::ImageCodecInfo>&);
    ImageCodecList(Reader read, const char* className);
    ~ImageCodecList() override = default;
    template <class Self>
    static const pw::MemberTable& tableOf();

private:
    template <class Match>
    bool find(Match match, Clsid& ClassIDReturn) const;

    std::vector<pw::gdip::ImageCodecInfo> codecs_;
    bool init_ = false;
    const char* className_;
};

class PAINTWELL_API cImageEncoderList : public ImageCodecList {
public:
    cImageEncoderList();
    const pw::MemberTable* memberTable() const override;
};

class PAINTWELL_API cImageDecoderList : public ImageCodecList {
public:
    cImageDecoderList();
    const pw::MemberTable* memberTable() const override;
};

}  // namespace paintwell
