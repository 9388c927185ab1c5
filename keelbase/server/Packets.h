#pragma once
// The binary protocol that shares the connections with HTTP. A packet is
// two zero bytes, the kind, the flags, the original size (only when the
// payload is compressed), the payload length and the payload; all integers
// little-endian. Every payload begins with an argument block (PropBag2's
// argument form, entries "0", "1", … by position); file bytes follow it.
//
// Kinds: 2 remote call, 3 control request, 4 file information, 5 file get
// (a byte range), 6 upload (a byte range), 7 upload resume information; any
// other kind is checked as a call and answered 0 without calling anything.
// Entry "0" of every reply is its code. Paths name files under the home
// folder of the connection's server and never outside it; uploads are
// served only while the server allows them.

#include "keelbase/core/Api.h"
#include "keelbase/server/ServerLimits.h"
#include "keelbase/server/SideRecord.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

namespace keelbase {
class HTTPServer;
class pSckData;
}  // namespace keelbase

namespace keelbase::packets {

enum Flag : uint8_t { kKeepAlive = 1, kCompressReply = 2, kCompressed = 4 };
enum Kind : uint8_t { kCall = 2, kControl = 3, kFileInfo = 4, kFileGet = 5, kUpload = 6, kResumeInfo = 7 };
// Entry "3" of an upload.
enum UploadFlag : int32_t { kLastChunk = 2, kFirstChunk = 4, kOverwrite = 8, kResumable = 16 };

// Reply codes besides success (0) and the provider's own error numbers.
inline constexpr int32_t kFileMissing = 1;  // also every refused path or upload
inline constexpr int32_t kBadRange = 2;
inline constexpr int32_t kNoPayload = -1001;
inline constexpr int32_t kBadPayload = -1006;
inline constexpr int32_t kTooFewEntries = -1007;
inline constexpr int32_t kNoProvider = -1008;
inline constexpr int32_t kBadCall = -1009;
inline constexpr int32_t kNoArguments = -1010;
inline constexpr int32_t kArgumentsNotArray = -1011;
inline constexpr int32_t kBadBag = -1012;
inline constexpr int32_t kNoControl = -1013;
inline constexpr int32_t kControlRefused = -1014;
inline constexpr int32_t kResultNotWritable = -1017;
inline constexpr int32_t kCompressFailed = 2010;

KEELBASE_API QString codeText(int32_t code);
// Codes outside -1017 … 1001 carry their text in entry "1".
inline bool textTravels(int32_t code) { return code < -1017 || code > 1001; }

// The packet header for a payload of payloadLength bytes; original >= 0
// marks a compressed payload of that inflated size.
KEELBASE_API QByteArray header(uint8_t kind, uint8_t flags, int64_t payloadLength, int32_t original = -1);

// The local path of a remote path under home: one leading "/" or "\"
// dropped, the rest confined to home. Empty when refused.
KEELBASE_API QString localPath(const QString& home, const QString& remote);

// An upload in progress keeps its data in "<target>.ul" and its counts in
// "<target>.ulcfg". Such side files are never served to a peer nor taken as
// a transfer's target (which would replace another upload's files).
inline constexpr const char16_t* kUploadDataSuffix = u".ul";
inline constexpr const char16_t* kUploadSideSuffix = u".ulcfg";
KEELBASE_API bool isSideFile(const QString& path);
// localPath, and empty for a side file: the path of a file a peer may get or send.
KEELBASE_API QString servedPath(const QString& home, const QString& remote);

// One upload chunk: the record read from its argument block, its files
// claimed (one upload per target at a time) and opened. A direct upload
// is prepared as soon as its block has arrived and then takes the data as
// they arrive; a compressed one gets its data at the end.
class KEELBASE_API Upload {
public:
    // fileBytes: the data bytes the packet carries after the block.
    Upload(const pw::Ref<HTTPServer>& server, const QByteArray& block, int64_t fileBytes, bool direct,
           const ServerLimits& limits);
    ~Upload();
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

    // 0 while the chunk is accepted, else the reply code.
    int32_t code() const { return code_; }
    // Writes the next data bytes at their offset and counts them in the side record.
    void write(const QByteArray& bytes);
    // Ends the chunk (a compressed one writes data first); the last chunk
    // replaces the target. Answers the reply code.
    int32_t finish(const QByteArray& data = {});

private:
    bool prepare(const pw::Ref<HTTPServer>& server, const QByteArray& block, bool direct, const ServerLimits& limits);
    bool openSide(bool fresh);
    bool replaceTarget();

    int32_t code_ = kFileMissing;
    QString target_, dataPath_, sidePath_;
    int32_t flags_ = 0;
    int64_t start_ = 0, end_ = 0, total_ = -1, fileBytes_ = 0, written_ = 0;
    double fileTime_ = 0;
    bool hasTime_ = false;
    bool claimed_ = false;
    QFile data_, side_;
    std::optional<SideRecord> record_;
};

// A remote call of a provider's member, as both the packets and the HTTP
// requests make it: only a (member, invoke kind) pair on the provider's
// allow-list is called, anything else raises 438 as an absent member does.
// An error of the call gives its number and description, unless the
// connection's exchange ended during the call (onWork false): then ended.
struct CallOutcome {
    pw::Variant result;
    int32_t code = 0;
    QString text;
    bool ended = false;
};
KEELBASE_API CallOutcome callProvider(const QString& service, pw::Ref<pw::Object> provider, const QString& member,
                                      int32_t invokeKind, pw::Variant& args, const std::function<bool()>& onWork);

// What a packet is answered with: the payload, and when set the bytes of
// a file range that follow it on the wire.
struct Reply {
    QByteArray payload;
    QString file;
    int64_t offset = 0;
    int64_t count = 0;
};

// Runs the handler of the kind on the complete payload. code: 0, or the
// engine's -1001, -1006 or 2010, which the reply carries instead of any
// work. upload: the direct upload prepared while the packet arrived.
// inMemory: the reply is compressed, so no file range may follow it.
KEELBASE_API Reply handle(pSckData& connection, uint8_t kind, const QByteArray& payload, int32_t code,
                          std::unique_ptr<Upload> upload, bool inMemory);

}  // namespace keelbase::packets
