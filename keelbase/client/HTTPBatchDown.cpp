/*
 * Fetches a block published in parts and offers a ping through the system program. The batch keeps
 * its downloaders in a vector whose order is the order of the joined bytes. Control runs Reset,
 * AddTask for the parts, Begin, then polling of the state methods until GetBytes can deliver.
 * Progress is read from the downloaders' status codes when asked, and isBegun_ gates nearly all of
 * it: tasks are added only before Begin, and results exist only after it.
 */
#include "keelbase/client/HTTPBatchDown.h"

#include "keelbase/http/HttpText.h"
#include "keelbase/storage/Compression.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QUuid>

namespace keelbase {

namespace {
// Registered during static initialisation; the lambda creates a new object on each call.
const pw::ClassRegistration batchDownClass{"Keelbase", "HTTPBatchDown",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPBatchDown>()); }};
const pw::ClassRegistration networkClass{"Keelbase", "Network",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<Network>()); }};
}  // namespace

// Running downloaders are also held by the download registry, so without this they would carry on
// after the batch is gone.
HTTPBatchDown::~HTTPBatchDown() { Cancel(); }

QString HTTPBatchDown::partUrl(const QString& server, int32_t port, const QString& name)
{
    QString url = u"http://"_qs + server;
    if (port > 0) url += u':' + QString::number(port);
    return url + u"/BatchDownload?Name="_qs + name;
}

// Cancel comes first, because clearing the vector drops only the batch's own references and would
// leave running parts working. It may set isCanceled_, so that flag is cleared last.
void HTTPBatchDown::Reset(int32_t lOrigSize, int32_t lCompressedSize)
{
    Cancel();
    tasks_.clear();
    isBegun_ = false;
    origSize_ = lOrigSize;
    max_ = lCompressedSize;
    isCanceled_ = false;
}

void HTTPBatchDown::AddTask(const QString& sServer, int32_t lPort, const QString& sName)
{
    if (isBegun_) return;
    auto task = pw::makeRef<HTTPDownloader>();
    // The fresh UUID is the part's key. The download control refuses a second download under a key
    // that is already running, so parts must not share one.
    task->fInit(QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), partUrl(sServer, lPort, sName),
                HTTPDownloader::kBytes);
    tasks_.push_back(task);
}

void HTTPBatchDown::Begin()
{
    if (isBegun_) return;
    // -1 starts the part without a timeout.
    for (const pw::Ref<HTTPDownloader>& task : tasks_) task->BeginDownload(-1);
    isBegun_ = true;
}

void HTTPBatchDown::Cancel()
{
    if (!isBegun_) return;
    // Parts that failed (0) or have received all their data (6) are left alone. A finished part
    // (17) passes this test, but its own Cancel does nothing once it is off work.
    for (const pw::Ref<HTTPDownloader>& task : tasks_)
        if (task->Status() != 0 && task->Status() != 6) task->Cancel();
    isCanceled_ = true;
    isBegun_ = false;
}

int32_t HTTPBatchDown::BytesRead() const
{
    if (!isBegun_) return 0;
    // Summed in 64 bits and capped: two parts of 1500000000 bytes report 2147483647 instead of
    // overflowing.
    int64_t sum = 0;
    for (const pw::Ref<HTTPDownloader>& task : tasks_) sum += task->BytesRead();
    return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

// A begun batch without parts counts as complete, since no part contradicts it.
bool HTTPBatchDown::IsComplete() const
{
    if (!isBegun_) return false;
    for (const pw::Ref<HTTPDownloader>& task : tasks_)
        if (task->Status() != 17) return false;
    return true;
}

bool HTTPBatchDown::IsAnyError() const
{
    if (!isBegun_) return false;
    for (const pw::Ref<HTTPDownloader>& task : tasks_)
        if (task->Status() == 0) return true;
    return false;
}

pw::Variant HTTPBatchDown::GetBytes() const
{
    // Callers get an empty byte array, not an empty variant, when there is nothing to deliver.
    const pw::Variant none = pw::Variant::fromBytes(QByteArray());
    if (!isBegun_) return none;
    QByteArray joined;
    for (const pw::Ref<HTTPDownloader>& task : tasks_) {
        if (task->Status() != 17) return none;
        joined += http::bytesOf(task->Value());
    }
    pw::Variant data = pw::Variant::fromBytes(joined);
    // An original size of 0 means the joined bytes are returned without being inflated.
    if (origSize_ == 0) return data;
    auto compression = pw::makeRef<Compression>();
    // Inflates data in place; any result but 0 is a failure and yields the empty array.
    return compression->DecompressByteArray(data, origSize_) == 0 ? data : none;
}

const pw::MemberTable* HTTPBatchDown::memberTable() const
{
    using pw::bind::member;
    using X = HTTPBatchDown;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("OrigSize", member(&X::OrigSize))
                               .get("Max", member(&X::Max))
                               .get("BytesRead", member(&X::BytesRead))
                               .get("IsCanceled", member(&X::IsCanceled))
                               .method("Reset", member(&X::Reset))
                               .method("AddTask", member(&X::AddTask))
                               .method("Begin", member(&X::Begin))
                               .method("Cancel", member(&X::Cancel))
                               .get("IsComplete", member(&X::IsComplete))
                               .get("IsAnyError", member(&X::IsAnyError))
                               .method("GetBytes", member(&X::GetBytes)));
    return &table;
}

// ---------------------------------------------------------------- ping

namespace {
// Thread-local: a path set on one thread does not affect pings made on another.
thread_local QString pingProgramPath;

QString systemPingProgram()
{
    if (!pingProgramPath.isEmpty()) return pingProgramPath;
    // Fixed locations, first executable one wins; PATH is not searched.
    for (const char* path : {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"})
        if (QFileInfo(QString::fromLatin1(path)).isExecutable()) return QString::fromLatin1(path);
    return {};
}
}  // namespace

void Network::setPingProgram(const QString& path) { pingProgramPath = path; }

bool Network::isPingableHost(const QString& host)
{
    // A leading '-' would be read by ping as an option rather than a host. 253 characters is the
    // longest textual DNS name.
    if (host.isEmpty() || host.size() > 253 || host.startsWith(u'-')) return false;
    // Address literals are accepted here because the loop below would reject the colons of an IPv6
    // address such as ::1.
    if (!QHostAddress(host).isNull()) return true;
    for (QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-') return false;
    return true;
}

// Blocks the calling thread until ping ends or the waits below run out.
bool Network::Ping(const QString& hostNameOrAddress)
{
    if (!isPingableHost(hostNameOrAddress)) return false;
    const QString program = systemPingProgram();
    if (program.isEmpty() || !QFileInfo(program).isAbsolute()) return false;
    QProcess ping;
    ping.setProgram(program);
    ping.setArguments({u"-c"_qs, u"2"_qs, u"-W"_qs, u"2"_qs, hostNameOrAddress});
    // Only the exit status matters, so the output is discarded instead of being buffered.
    ping.setStandardOutputFile(QProcess::nullDevice());
    ping.setStandardErrorFile(QProcess::nullDevice());
    ping.start();
    if (!ping.waitForStarted(10000)) return false;
    if (!ping.waitForFinished(10000)) {
        ping.kill();
        // Gives the killed process up to a second to end before the QProcess is destroyed.
        ping.waitForFinished(1000);
        return false;
    }
    // The exit code is meaningful only after a normal exit, so a crashed ping is ruled out first.
    return ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0;
}

const pw::MemberTable* Network::memberTable() const
{
    using pw::bind::member;
    using X = Network;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("DownloadFile", member(&X::DownloadFile))
                                                                 .method("Ping", member(&X::Ping))
                                                                 .method("UploadFile", member(&X::UploadFile)));
    return &table;
}

}  // namespace keelbase
