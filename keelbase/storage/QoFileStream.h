#pragma once
// The stream over a file on disk. It reads and writes in place (no insert,
// search, replace or remove) at the file's own offset, and coordinates with
// other openers of the file only through its share mode.

#include "keelbase/core/Api.h"
#include "keelbase/storage/QoStream.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace keelbase {

struct OpenFileTable;

// Share modes: what other openers of the file may do.
enum qoFileShareEnum : int32_t {
    qoShareExclusive = 0,
    qoShareDenyWrite = 1,
    qoShareDenyRead = 2,
    qoShareDenyNone = 3,
};

class KEELBASE_API QoFileStream : public QoStream {
public:
    QoFileStream() = default;
    ~QoFileStream() override;

    // Opens the path of the stored document with the desktop's handler when a
    // file exists there. Executables and scripts are opened only when the
    // launch confirmation approves them.
    void Launch();
    // Opens (creating it empty when missing, never truncating) for reading
    // and writing; a file without write permission opens for reading only.
    // An empty sFile reopens the path stored with SetPath. Never raises.
    bool OpenIt(const V& sFile = V::missing(), const V& Share = V::missing());
    void CloseIt();
    // A small positive number per thread while open, 0 when closed.
    int16_t Handle() const { return handle_; }
    QString Path() const { return path_; }
    pw::Ref<pw::SystemStream> ToIStream() { return contentAsSystemStream(); }

    // Library-internal: stores the path without opening it.
    void SetPath(const QString& path) { path_ = path; }
    // Library-internal: the open file behind this stream, -1 when closed,
    // whichever thread asks (Handle is a number in the opener's table).
    int fDescriptor() const { return fd_; }

    // Asked before an executable or a script is opened; the program sets its
    // "ask first" dialog here. Unset, such files are refused. Answers the
    // previous hook.
    using LaunchConfirmation = std::function<bool(const QString& path)>;
    static LaunchConfirmation setLaunchConfirmation(LaunchConfirmation confirm);
    // Opens a document; the desktop's handler unless replaced (tests).
    using DocumentOpener = std::function<bool(const QUrl& url)>;
    static DocumentOpener setDocumentOpener(DocumentOpener opener);

    const pw::MemberTable* memberTable() const override;

protected:
    bool isOpenNow() override { return fd_ >= 0; }
    int64_t sizeNow() override;
    int64_t offsetNow() override;
    void seekTo(int32_t position) override;
    int32_t readHere(char* out, int32_t count) override;
    using QoStream::writeHere;
    void writeHere(const char* data, int32_t count) override;
    QByteArray wholeContent() override;
    void closeNow() override { CloseIt(); }
    bool clipsTextRange() const override { return true; }

private:
    int fd_ = -1;
    int16_t handle_ = 0;
    std::shared_ptr<OpenFileTable> table_;  // the opening thread's, while open
    QString path_;
};

// The open file behind a handle of this thread, for record input and output
// at the file's current offset; -1 for a number that is not open.
KEELBASE_API int fileDescriptorOf(int16_t handle);

}  // namespace keelbase
