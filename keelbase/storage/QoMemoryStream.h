#pragma once
// The stream over a byte array in memory. Created open and empty; it edits
// (insert, remove, search, replace) as well as reads and writes.

#include "keelbase/core/Api.h"
#include "keelbase/storage/QoStream.h"

#include <memory>
#include <optional>

namespace keelbase {

// An open file that memory streams read spans of by position (a request
// body spooled to a file already removed from its folder); closed when the
// last stream reading it goes.
class KEELBASE_API SharedReadFile {
public:
    // Takes over the descriptor.
    explicit SharedReadFile(int fd) : fd_(fd) {}
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;
    // Reads count bytes at offset; false when the file gives fewer.
    bool readAt(char* out, int64_t count, int64_t offset) const;

private:
    int fd_;
};

class KEELBASE_API QoMemoryStream : public QoStream {
public:
    QoMemoryStream() = default;

    // The pass-phrase cipher over the whole content; nothing on a closed or
    // empty stream. Position is kept.
    void Decrypt(const QString& sSecretKey);
    void Encrypt(const QString& sSecretKey);
    // Writes the persisted bytes of an object that can save itself; 0 when it
    // gives none.
    int32_t WriteObject(const pw::Ref<pw::Object>& v, const V& lPos = V::missing());
    // A system stream holding the content, its pointer after the bytes.
    pw::Ref<pw::SystemStream> ToIStream() { return contentAsSystemStream(); }

    // Library-internal: the content becomes a copy of the bytes and the
    // stream is open; Position is kept.
    void InitFromBytes(const QByteArray& bytes);
    void InitFromBytes(const V& bytes);
    // Library-internal: opens without touching content or Position.
    void MarkOpen() { open_ = true; }
    // Library-internal: the content becomes count bytes of file at offset,
    // read from the file as asked for and copied into memory only when first
    // changed; the stream is open at position 0.
    void InitFromFileSpan(std::shared_ptr<const SharedReadFile> file, int64_t offset, int32_t count);

    const pw::MemberTable* memberTable() const override;

protected:
    bool isOpenNow() override { return open_; }
    int64_t sizeNow() override { return span_ ? span_->count : content_.size(); }
    int64_t offsetNow() override { return position_; }
    void seekTo(int32_t position) override { position_ = position; }
    int32_t readHere(char* out, int32_t count) override;
    void writeHere(const char* data, int32_t count) override;
    void writeHere(const QByteArray& bytes) override;
    void insertHere(const char* data, int32_t count) override;
    void removeRange(int32_t start, int32_t count) override;
    QByteArray wholeContent() override;
    void closeNow() override;
    bool editable() const override { return true; }
    bool writesDecimal() const override { return true; }

private:
    // Keeps spare capacity so that appends grow geometrically; the size of
    // content_ is always exactly Length.
    void reserveFor(qsizetype size);
    void cipher(const QString& key, bool encrypt);
    // Bytes of the file span; raises 75 when the file gives fewer.
    QByteArray spanBytes(int32_t start, int32_t count) const;
    // Before a change: the file span's bytes become the content.
    void ownContent();

    struct FileSpan {
        std::shared_ptr<const SharedReadFile> file;
        int64_t offset;
        int32_t count;
    };
    std::optional<FileSpan> span_;  // set: the content is there, not in content_
    QByteArray content_;
    int32_t position_ = 0;
    bool open_ = true;
};

}  // namespace keelbase
