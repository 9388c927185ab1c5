/*
 * Holds stream content in one of two places: a byte array in memory, or a span of a shared file
 * that is read by position and never written. Reads look at span_ first and use content_ only
 * without one, while the methods that alter bytes call ownContent() beforehand, which loads the
 * span into content_ and drops it. The hooks work at position_ and leave the checks on position
 * and count to the QoStream methods that call them. Allocation failures while growing or loading
 * are turned into the platform's out-of-memory error.
 */
#include "keelbase/storage/QoMemoryStream.h"

#include "keelbase/storage/modByteOptFuncs.h"
#include "keelbase/storage/modCrypt.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <unistd.h>

namespace keelbase {

using pw::Variant;

namespace {
// The span's file lost bytes under the stream (it is normally private to it).
void readMemorySpanOrRaise(const SharedReadFile& file, char* out, int64_t count, int64_t offset)
{
    if (!file.readAt(out, count, offset))
        pw::raise(pw::err::kPathFileAccess, QStringLiteral("QoMemoryStream"),
                  QStringLiteral("The data file of the stream is cut short."));
}

const pw::ClassRegistration memoryStreamClass{"Keelbase", "QoMemoryStream",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<QoMemoryStream>()); }};
}  // namespace

SharedReadFile::~SharedReadFile()
{
    if (fd_ >= 0) ::close(fd_);
}

// pread takes its own offset and leaves the descriptor's alone, so several streams can share one
// file without disturbing each other. On false, out may already be partly filled.
bool SharedReadFile::readAt(char* out, int64_t count, int64_t offset) const
{
    // One pread may give fewer bytes than asked. With count 10 and a first result of 6, the next
    // round asks for 4 bytes at offset + 6; a result of 0 means the file has ended.
    while (count > 0) {
        const ssize_t n = ::pread(fd_, out, size_t(count), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        count -= n;
        offset += n;
    }
    return true;
}

void QoMemoryStream::InitFromFileSpan(std::shared_ptr<const SharedReadFile> file, int64_t offset, int32_t count)
{
    // Nothing is read from the file here, so a file that is too short shows only at the first
    // read.
    content_ = QByteArray();
    span_ = FileSpan{std::move(file), offset, std::max(count, 0)};
    position_ = 0;
    open_ = true;
}

QByteArray QoMemoryStream::spanBytes(int32_t start, int32_t count) const
{
    QByteArray bytes;
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        pw::raise(pw::err::kOutOfMemory);
    }
    readMemorySpanOrRaise(*span_->file, bytes.data(), count, span_->offset + start);
    return bytes;
}

void QoMemoryStream::ownContent()
{
    if (!span_) return;
    // Read into a local before the span is dropped: if the read raises, span_ still describes the
    // content.
    QByteArray bytes = spanBytes(0, span_->count);
    span_.reset();
    content_ = std::move(bytes);
}

QByteArray QoMemoryStream::wholeContent() { return span_ ? spanBytes(0, span_->count) : content_; }

void QoMemoryStream::removeRange(int32_t start, int32_t count)
{
    // position_ is not adjusted. Removing 5 bytes from the start of 10 with position_ at 9 leaves
    // it at 9 over a length of 5, where readHere gives 0 bytes.
    ownContent();
    content_.remove(start, count);
}

void QoMemoryStream::reserveFor(qsizetype size)
{
    if (size <= content_.capacity()) return;
    try {
        // With a capacity of 1000, a need for 1001 reserves 2000, and a need for 5000 reserves
        // 5000. The cap keeps the doubling within what an int32_t position can reach.
        const qsizetype doubled = std::min<qsizetype>(content_.capacity() * 2, std::numeric_limits<int32_t>::max());
        content_.reserve(std::max(size, doubled));
    } catch (const std::bad_alloc&) {
        pw::raise(pw::err::kOutOfMemory);
    }
}

int32_t QoMemoryStream::readHere(char* out, int32_t count)
{
    if (span_) {
        // Clips to what is left: 8 bytes asked at position 7 of 10 become 3. Past the end the
        // difference is negative and becomes 0.
        count = static_cast<int32_t>(std::clamp<qsizetype>(qsizetype(span_->count) - position_, 0, count));
        if (count > 0) readMemorySpanOrRaise(*span_->file, out, count, span_->offset + position_);
        position_ += count;
        return count;
    }
    count = static_cast<int32_t>(std::clamp<qsizetype>(content_.size() - position_, 0, count));
    std::memcpy(out, content_.constData() + position_, size_t(count));
    position_ += count;
    return count;
}

void QoMemoryStream::writeHere(const QByteArray& bytes)
{
    ownContent();
    if (content_.isEmpty() && position_ == 0) {
        // The whole content: share the caller's bytes instead of copying them;
        // they are copied only if either side changes them later.
        content_ = bytes;
        position_ = static_cast<int32_t>(bytes.size());
        return;
    }
    writeHere(bytes.constData(), static_cast<int32_t>(bytes.size()));
}

void QoMemoryStream::writeHere(const char* data, int32_t count)
{
    ownContent();
    // With 4 bytes of content, position_ 6 and count 3, end is 9: bytes 4 and 5 are zeroed and the
    // data fills 6 to 8.
    const qsizetype end = qsizetype(position_) + count;
    const qsizetype size = content_.size();
    if (end > size) {
        reserveFor(end);
        // resize leaves the new bytes as they were: the copy below overwrites
        // them, all but a gap before position_, which must read as zeros.
        content_.resize(end);
        if (position_ > size) std::memset(content_.data() + size, 0, size_t(position_ - size));
    }
    std::memcpy(content_.data() + position_, data, size_t(count));
    position_ = static_cast<int32_t>(end);
}

void QoMemoryStream::insertHere(const char* data, int32_t count)
{
    ownContent();
    // Growing beforehand lets a failed allocation surface as kOutOfMemory instead of as an
    // exception from insert.
    reserveFor(content_.size() + count);
    content_.insert(position_, data, count);
    position_ += count;
}

void QoMemoryStream::closeNow()
{
    // Gives up this stream's hold on the file; the descriptor closes once no other stream holds
    // it.
    span_.reset();
    open_ = false;
    content_ = QByteArray();
    position_ = 0;
}

void QoMemoryStream::InitFromBytes(const QByteArray& bytes)
{
    span_.reset();
    content_ = bytes;
    open_ = true;
}

void QoMemoryStream::InitFromBytes(const Variant& bytes)
{
    InitFromBytes(modFuncsForStorage::IsArrayEmpty(bytes) ? QByteArray() : bytes.toBytes());
}

void QoMemoryStream::cipher(const QString& key, bool encrypt)
{
    // The cipher works on content_, so a file span has to be loaded before the empty check.
    ownContent();
    if (!open_ || content_.isEmpty()) return;
    const Variant in = Variant::fromBytes(content_);
    const Variant out = encrypt ? modCrypt::EncryptBytes(in, key) : modCrypt::DecryptBytes(in, key);
    content_ = modFuncsForStorage::IsArrayEmpty(out) ? QByteArray() : out.toBytes();
    // A non-empty result keeps position_ whatever its length; an empty one has no byte left to
    // stand on.
    if (content_.isEmpty()) position_ = 0;
}

void QoMemoryStream::Decrypt(const QString& sSecretKey) { cipher(sSecretKey, false); }

void QoMemoryStream::Encrypt(const QString& sSecretKey) { cipher(sSecretKey, true); }

int32_t QoMemoryStream::WriteObject(const pw::Ref<pw::Object>& v, const V& lPos)
{
    if (!open_ || !v) return 0;
    const Variant data = modByteOptFuncs::PersistToBytes(Variant(v));
    if (modFuncsForStorage::IsArrayEmpty(data)) return 0;
    // Start 0 and count -1 select the whole array.
    return WriteBlock(data, lPos, 0, -1);
}

const pw::MemberTable* QoMemoryStream::memberTable() const
{
    using pw::bind::member;
    using S = QoMemoryStream;
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t;
        t.method("Decrypt", member(&S::Decrypt)).method("Encrypt", member(&S::Encrypt));
        addStreamMembers(t);
        t.method("WriteObject", member(&S::WriteObject)).method("ToIStream", member(&S::ToIStream));
        return t;
    }());
    return &table;
}

}  // namespace keelbase
