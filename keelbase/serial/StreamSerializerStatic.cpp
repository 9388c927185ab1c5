/*
 * Turns a root object into a byte array, stream or file and reads it back, in two bag formats. The
 * writers fill a bag, take its contents, build the result and write the file last, so a failure
 * earlier on leaves the file alone. The readers given a Variant get their bytes through
 * sourceBytes, load a bag from them and take the root out. Library aliases reach a bag only in
 * readRoot, so they must be registered before Deserialize2 runs and play no part in Deserialize.
 * At load time the stream hooks for value classes are installed as well.
 */
#include "keelbase/serial/StreamSerializerStatic.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "keelbase/storage/QoMemoryStream.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"

#include <QtEndian>

#include <optional>

namespace keelbase {

using pw::Variant;

namespace {

QString source() { return QStringLiteral("Keelbase.StreamSerializer"); }

// Serialize2 raises both: the first before anything is encoded, the second when the finished bytes
// could not be stored.
constexpr int32_t kBadFileName = 52;
constexpr int32_t kFileAccessError = 75;

// The bytes a reader takes from its source: a Byte array with storage, a
// stream read whole from its start, or (when files are allowed) an absolute
// stored path naming a regular file. nullopt for anything else.
std::optional<QByteArray> sourceBytes(const Variant& vFrom, bool filesToo)
{
    if (vFrom.isByteArray()) {
        // An empty array is no source at all, unlike an empty stream below, which gives empty
        // bytes and still goes on to the bag.
        if (modFuncsForStorage::IsArrayEmpty(vFrom)) return std::nullopt;
        return vFrom.array().bytes();
    }
    if (vFrom.isObject() && !vFrom.isNothing()) {
        const pw::Ref<pw::Object> o = vFrom.toObject();
        if (auto stream = pw::refCast<QoStream>(o)) {
            const Variant all = stream->ToArray();
            return modFuncsForStorage::IsArrayEmpty(all) ? QByteArray() : all.toBytes();
        }
        if (auto stream = pw::refCast<pw::SystemStream>(o)) return stream->bytes();
        return std::nullopt;
    }
    if (filesToo && vFrom.isString()) {
        const QString name = vFrom.toString();
        // A relative name makes Deserialize2 give Nothing, where Serialize2 raises error 52 for
        // it.
        if (!paths::isAbsoluteStored(name)) return std::nullopt;
        return paths::readRegularFile(paths::toLocal(name), INT32_MAX);
    }
    return std::nullopt;
}

Variant resultOf(const QByteArray& bytes, const Variant& bToStream)
{
    // The missing case is tested first, so toBool is never asked of an argument that was not
    // passed.
    if (bToStream.isMissing() || !bToStream.toBool()) return Variant::fromBytes(bytes);
    auto stream = pw::makeRef<QoMemoryStream>();
    stream->InitFromBytes(bytes);
    return Variant(stream);
}

// The file name of a writer, when one is given.
std::optional<QString> fileNameOf(const Variant& sFile)
{
    // Anything that is not text, a missing argument included, counts as no file and raises
    // nothing.
    if (!sFile.isString() || sFile.toString().isEmpty()) return std::nullopt;
    return sFile.toString();
}

// A null reference becomes an explicit Variant(nullptr), the form in which a null root is both
// stored and handed back.
Variant rootValue(const pw::Ref<pw::Object>& o) { return o ? Variant(o) : Variant(nullptr); }

// The bag Serialize2 writes: the root as entry "0".
pw::Ref<PropBag2> rootBag(const pw::Ref<pw::Object>& oRoot, const Variant& vSpacialArg)
{
    auto bag = pw::makeRef<PropBag2>();
    // Set before the root goes in, so the argument is in place by the time the bag persists an
    // object.
    bag->fSetExtraArg(vSpacialArg);
    bag->WriteProperty(QStringLiteral("0"), rootValue(oRoot));
    return bag;
}

// Written contents read out in order as a stream; a read before the last
// one starts again from the first byte.
class WrittenStream : public QoStream {
public:
    // Takes the contents over by move; nothing else needs to stay alive for the stream to be read.
    explicit WrittenStream(codec::WrittenBytes bytes) : bytes_(std::move(bytes)) {}

protected:
    bool isOpenNow() override { return open_; }
    int64_t sizeNow() override { return bytes_.size(); }
    // This is the place the caller sees. It can differ from bytes_.pos() after a seek, until the
    // next read brings the two together.
    int64_t offsetNow() override { return position_; }
    void seekTo(int32_t position) override { position_ = position; }
    int32_t readHere(char* out, int32_t count) override
    {
        // The contents can only be produced forwards, so going back means starting over.
        if (position_ < bytes_.pos()) bytes_.rewind();
        char passed[4096];
        // Going forwards means reading and dropping: from 0 to 10000 takes pieces of 4096, 4096
        // and 1808 bytes. When the contents end before the wanted position, the read gives 0
        // bytes.
        while (bytes_.pos() < position_)
            if (bytes_.read(passed, std::min<qsizetype>(sizeof passed, position_ - bytes_.pos())) == 0) return 0;
        const qsizetype n = bytes_.read(out, count);
        position_ += n;
        return int32_t(n);
    }
    QByteArray wholeContent() override
    {
        QByteArray all(bytes_.size(), Qt::Uninitialized);
        // Earlier reads may have moved on, so the whole is taken from the first byte. position_
        // stays as it was, and the next readHere rewinds if it lies before the end.
        bytes_.rewind();
        all.truncate(bytes_.read(all.data(), all.size()));
        return all;
    }
    void closeNow() override
    {
        open_ = false;
        // Assigning an empty value releases the buffer and the kept texts at once instead of with
        // the stream.
        bytes_ = {};
    }

private:
    codec::WrittenBytes bytes_;
    qsizetype position_ = 0;
    bool open_ = true;
};

}  // namespace

void StreamSerializerStatic::RegisterLibInfo(const QString& sName, const QString& sAliasName)
{
    // Entries stay in the order of registration, and a repeated name is added again.
    libInfos_.push_back({sName, sAliasName});
}

QString StreamSerializerStatic::ToString() { return Name() + u'.' + QString::fromUtf16(kLibraryTitle); }

Variant StreamSerializerStatic::Serialize2(const pw::Ref<pw::Object>& oRoot, const Variant& sFile,
                                           const Variant& bToStream, const Variant& vSpacialArg)
{
    const std::optional<QString> file = fileNameOf(sFile);
    // The name is checked before encoding, so a bad one is reported before the bag is built.
    if (file && !paths::isAbsoluteStored(*file))
        pw::raise(kBadFileName, source(), QStringLiteral("Bad file name or number: ") + *file);
    const QByteArray bytes = rootBag(oRoot, vSpacialArg)->Contents().toBytes();
    // The result is made before the file is written: if making it raises, the file has not been
    // touched.
    Variant result = resultOf(bytes, bToStream);
    if (file && !paths::writeFileAtomically(paths::toLocal(*file), bytes))
        pw::raise(kFileAccessError, source(), QStringLiteral("Path/File access error: ") + *file);
    return result;
}

pw::Ref<QoStream> StreamSerializerStatic::Serialize2Streamed(const pw::Ref<pw::Object>& oRoot,
                                                             const Variant& vSpacialArg)
{
    // The reference to the bag ends with this statement; the stream goes on with the WrittenBytes
    // moved into it.
    return pw::makeRef<WrittenStream>(rootBag(oRoot, vSpacialArg)->contentsWritten());
}

pw::Ref<pw::Object> StreamSerializerStatic::Deserialize2(const Variant& vFrom, Variant& oDeserializeTo,
                                                         const Variant& vSpacialArg, const SerialAllowList* allow)
{
    // Two levels of absence: nullopt means nothing could be read, while an engaged optional
    // holding null means the stored root was Nothing.
    std::optional<pw::Ref<pw::Object>> root;
    if (const std::optional<QByteArray> bytes = sourceBytes(vFrom, true)) {
        codec::ByteWindow window(*bytes);
        root = readRoot(window, vSpacialArg, allow);
    }
    // After a successful read the target is set whenever it was passed. After a failed one only a
    // target that held an object is set to Nothing; a target holding a number, say, keeps it.
    if (root ? !oDeserializeTo.isMissing() : oDeserializeTo.isObject())
        oDeserializeTo = rootValue(root.value_or(nullptr));
    return root.value_or(nullptr);
}

pw::Ref<pw::Object> StreamSerializerStatic::Deserialize2From(codec::ByteWindow& from, const Variant& vSpacialArg,
                                                             const SerialAllowList* allow)
{
    // Unreadable contents and a stored null root both come out as null here, so the caller cannot
    // tell them apart.
    return readRoot(from, vSpacialArg, allow).value_or(nullptr);
}

std::optional<pw::Ref<pw::Object>> StreamSerializerStatic::readRoot(codec::ByteWindow& from, const Variant& vSpacialArg,
                                                                    const SerialAllowList* allow)
{
    try {
        auto bag = pw::makeRef<PropBag2>();
        // The argument, the aliases and the allow-list all have to be in place when readContents
        // runs, since that is the step that decodes the entries.
        bag->fSetExtraArg(vSpacialArg);
        bag->fSetLibInfos(libInfos_);
        bag->readContents(from, allow);
        // Contents without entries fall through to nullopt, whereas a stored null root is returned
        // as a held null.
        if (bag->Count() > 0) return bag->ReadProperty(Variant(int32_t(0)), Variant(nullptr)).toObject();
    } catch (const pw::Error&) {
    }
    return std::nullopt;
}

pw::Ref<pw::Object> StreamSerializerStatic::Deserialize2(const Variant& vFrom, const SerialAllowList* allow)
{
    // A missing target makes the full overload skip its write-back, so the result travels only
    // through the return value.
    Variant none = Variant::missing();
    return Deserialize2(vFrom, none, Variant::missing(), allow);
}

namespace {
// The contents with the entry "{DATA}" (the side bag's contents) appended.
// The side bag is read only once the entries are encoded: objects inside
// arrays are written then, and theirs go into the side bag too.
QByteArray withDataEntry(const QByteArray& contents, const pw::Ref<PropBag>& side)
{
    // A bag of one entry lets PropBag encode the entry itself; only its header then has to be cut
    // off.
    auto tail = pw::makeRef<PropBag>();
    tail->WriteProperty(QStringLiteral("{DATA}"), side->Contents());
    const QByteArray dataEntry = tail->Contents().toBytes();
    // Both are "EMPB", a 32-bit entry count and the entries.
    constexpr qsizetype kHeader = 8;
    QByteArray joined = contents.left(kHeader);
    // The count sits after the four-byte mark. Contents holding 2 entries get the count 3, which
    // must match the entry appended below or a reader would miss it.
    qToLittleEndian<int32_t>(qFromLittleEndian<int32_t>(contents.constData() + 4) + 1, joined.data() + 4);
    return joined + contents.mid(kHeader) + dataEntry.mid(kHeader);
}
}  // namespace

Variant StreamSerializerStatic::Serialize(const pw::Ref<pw::Object>& oRoot, const Variant& sFile,
                                          const Variant& bToStream)
{
    try {
        // Declared outside the block so that the bags are unlinked and released before the result
        // is built.
        QByteArray bytes;
        {
            auto bag = pw::makeRef<PropBag>();
            auto side = pw::makeRef<PropBag>();
            bag->SetfSideBag(side);
            // Holds the first bag by value, because the variable bag may be pointed at another one
            // below while the side bag has to come off this one.
            codec::OnExit unlink([first = bag] { first->SetfSideBag(nullptr); });
            if (!oRoot) {
                // "N" marks a null root; Deserialize then returns null without looking for the
                // data entries.
                bag->WriteProperty(QStringLiteral("{PROGID}"), Variant("N"));
            } else if (auto root = pw::refCast<pw::IStreamPersistence>(oRoot)) {
                bag->WriteProperty(QStringLiteral("{PROGID}"), Variant(root->ClassName()));
                pw::Ref<pw::IProperties> handed = bag;
                // The object gets a reference variable of its own and may leave another bag in it,
                // so bag is taken again from handed afterwards.
                root->WriteProperties(handed);
                bag = codec::bagLeftBehind<PropBag>(handed, source());
            } else {
                bag->WriteProperty(QStringLiteral("{PROGID}"), Variant("O"));
                bag->WriteProperty(QStringLiteral("{OBJECT}"), rootValue(oRoot));
            }
            // The main contents are encoded as an argument, thus before withDataEntry asks the
            // side bag for its own.
            bytes = withDataEntry(bag->Contents().toBytes(), side);
        }
        Variant result = resultOf(bytes, bToStream);
        // A file that was not written gives no result either.
        if (std::optional<QString> file = fileNameOf(sFile))
            if (!paths::writeFileAtomically(paths::toLocal(*file), bytes)) return {};
        return result;
    } catch (const pw::Error&) {
        return {};
    }
}

pw::Ref<pw::Object> StreamSerializerStatic::Deserialize(const Variant& vFrom, Variant& oDeserializeTo,
                                                        const SerialAllowList* allow)
{
    try {
        // With false, a text is not taken as a file name: this format is read from arrays and
        // streams only.
        if (std::optional<QByteArray> bytes = sourceBytes(vFrom, false)) {
            auto bag = pw::makeRef<PropBag>();
            auto side = pw::makeRef<PropBag>();
            bag->SetfSideBag(side);
            // Capturing by reference is enough here, since bag is never pointed at another bag.
            // The guard is declared after both bags and so runs before they go.
            codec::OnExit unlink([&] { bag->SetfSideBag(nullptr); });
            // Objects inside arrays are made while the contents are read and
            // look up their own objects in the side bag then: fill it first,
            // from a read that makes nothing. When that read cannot get
            // through, the side bag is filled after the contents as before.
            try {
                auto probe = pw::makeRef<PropBag>();
                static const SerialAllowList nothing;
                probe->LetContents(Variant::fromBytes(*bytes), &nothing);
                side->LetContents(probe->ReadProperty(Variant("{DATA}")), allow);
            } catch (const pw::Error&) {
            }
            bag->LetContents(Variant::fromBytes(*bytes), allow);
            // An empty bag or a missing "{PROGID}" gives an empty text, which leads to the failure
            // exit at the end.
            const QString progId =
                bag->Count() > 0 ? bag->ReadProperty(Variant("{PROGID}"), Variant(QString())).toString() : QString();
            if (!progId.isEmpty()) {
                pw::Ref<pw::Object> result;
                if (progId != u"N") {
                    // Still empty when the probe failed or found no data; the contents have been
                    // read by now, so their own entry is used.
                    if (side->Count() == 0) side->LetContents(bag->ReadProperty(Variant("{DATA}")), allow);
                    if (progId != u"O") {
                        pw::Ref<pw::Object> given = oDeserializeTo.isObject() ? oDeserializeTo.toObject() : nullptr;
                        // The caller's object is preferred whatever its class; the stored name
                        // creates one only when none was given.
                        result = given ? given : modSerializeFuncs::CreateObjectByName(progId, allow);
                        auto persist = pw::refCast<pw::IStreamPersistence>(result);
                        // Raised only to leave the block: the handler below turns it into Nothing.
                        if (!persist) pw::raise(pw::err::kTypeMismatch, source());
                        // A given target of another class is handed back unread.
                        if (!given || persist->ClassName().compare(progId, Qt::CaseInsensitive) == 0) {
                            pw::Ref<pw::IProperties> handed = bag;
                            persist->ReadProperties(handed);
                        }
                    } else {
                        result = bag->ReadProperty(Variant("{OBJECT}")).toObject();
                    }
                }
                if (!oDeserializeTo.isMissing()) oDeserializeTo = rootValue(result);
                return result;
            }
        }
    } catch (const pw::Error&) {
    }
    // Reached after any failure. A target that held an object becomes Nothing, other targets are
    // left alone.
    if (oDeserializeTo.isObject()) oDeserializeTo = Variant(nullptr);
    return {};
}

pw::Ref<pw::Object> StreamSerializerStatic::Deserialize(const Variant& vFrom, const SerialAllowList* allow)
{
    Variant none = Variant::missing();
    return Deserialize(vFrom, none, allow);
}

const pw::MemberTable* StreamSerializerStatic::memberTable() const
{
    using S = StreamSerializerStatic;
    // Late-bound and remote callers pass no allow-list, so their reads
    // create no objects from data.
    static const pw::MemberTable& table = pw::permanentTable([] {
        // Arguments a late-bound caller leaves off at the end become Missing, matching the
        // defaults of the typed methods.
        auto arg = [](pw::Args& args, size_t i) { return i < args.size() ? args[i] : Variant::missing(); };
        // A root argument that is not an object is treated as null and serialized as such, not
        // refused.
        auto root = [](const Variant& v) { return v.isObject() ? v.toObject() : pw::Ref<pw::Object>(); };
        pw::MemberTable t;
        t.method("RegisterLibInfo", pw::bind::member(&S::RegisterLibInfo));
        t.method("Serialize", [=](pw::Object& self, pw::Args& args) {
            return dynamic_cast<S&>(self).Serialize(root(arg(args, 0)), arg(args, 1), arg(args, 2));
        });
        // The list is padded to two so that args[1] exists as a slot, into which Deserialize can
        // write the result for the caller.
        t.method("Deserialize", [=](pw::Object& self, pw::Args& args) {
            while (args.size() < 2) args.push_back(Variant::missing());
            return rootValue(dynamic_cast<S&>(self).Deserialize(args[0], args[1]));
        });
        t.method("Serialize2", [=](pw::Object& self, pw::Args& args) {
            return dynamic_cast<S&>(self).Serialize2(root(arg(args, 0)), arg(args, 1), arg(args, 2), arg(args, 3));
        });
        t.method("Deserialize2", [=](pw::Object& self, pw::Args& args) {
            while (args.size() < 2) args.push_back(Variant::missing());
            return rootValue(dynamic_cast<S&>(self).Deserialize2(args[0], args[1], arg(args, 2)));
        });
        t.get("Name", pw::bind::member(&S::Name));
        t.method("ToString", pw::bind::member(&S::ToString));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- value classes

namespace {
Variant valueClassToStream(const pw::Ref<pw::Object>& self, const Variant& sFile, const Variant& bToStream)
{
    return staticInstance<StreamSerializerStatic>()->Serialize(self, sFile, bToStream);
}

void valueClassFromStream(const pw::Ref<pw::Object>& self, const Variant& vFrom)
{
    // Holding self as the target makes Deserialize fill it in place. The returned object is not
    // used, and after a failure only this local Variant is cleared, so the caller gets no sign of
    // it.
    Variant target(self);
    staticInstance<StreamSerializerStatic>()->Deserialize(vFrom, target, &modSerializeFuncs::coreValueClasses());
}

// The initializer runs for its side effect when the library is loaded: code that knows only
// upperLayers() reaches the serializer through these two pointers.
const bool kValueStreamsRegistered = [] {
    upperLayers().serializeToStream = &valueClassToStream;
    upperLayers().deserializeFromStream = &valueClassFromStream;
    return true;
}();
}  // namespace

}  // namespace keelbase
