/*
 * Feeds untrusted bytes to the project record or to the publishing scan, and calls std::abort when
 * a rule breaks, so that a broken rule shows up as a crash. The first byte sends run to one of the
 * two paths. On the scan path a ScriptedStore plays the remote side: it answers from the input in
 * call order and checks upload paths, and run then checks the paths in the tree the scan built.
 * All scans share one local folder, made on first use and never rebuilt, while the counts are kept
 * per run.
 */
#include "PublishFuzz.h"

#include "pagewright/project/Project.h"
#include "pagewright/project/Publishing.h"

#include "keelbase/serial/PropBag2.h"
#include "keelbase/storage/StoreText.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

namespace publishfuzz {

namespace {

using pagewright::project::PublishStore;

// The fixed local side, made once: <temp>/Users/{a.pg, sub/b.pg, empty/,
// up -> <temp>, leak.txt -> <temp>/outside.txt} and <temp>/outside.txt.
struct LocalSide {
    QTemporaryDir dir;
    // Ends with a slash, so that the prefix test in requireInside rejects a sibling such as
    // <temp>/Users2.
    QString users;
    LocalSide()
    {
        users = dir.path() + QStringLiteral("/Users/");
        QDir().mkpath(users + QStringLiteral("sub"));
        QDir().mkpath(users + QStringLiteral("empty"));
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        };
        write(users + QStringLiteral("a.pg"), "a");
        write(users + QStringLiteral("sub/b.pg"), "b");
        write(dir.path() + QStringLiteral("/outside.txt"), "outside");
        // A path through this link still begins with the users folder as text, so only the link
        // test in requireInside catches it.
        QFile::link(dir.path(), users + QStringLiteral("up"));
        QFile::link(dir.path() + QStringLiteral("/outside.txt"), users + QStringLiteral("leak.txt"));
    }
};

LocalSide& local()
{
    static LocalSide side;
    return side;
}

// A path the run touched must lie inside the users folder and must not be
// reached through a symbolic link.
void requireInside(const QString& path)
{
    // The prefix is compared as text first; then each step up to the users folder is tested for a
    // link. For <temp>/Users/up/x the prefix matches, x is tested, then <temp>/Users/up is found
    // to be a link and the process aborts. The loop stops at <temp>/Users, which is shorter than
    // the prefix with its slash.
    const QString users = local().users;
    if (!path.startsWith(users)) std::abort();
    for (QString at = path; at.size() > users.size(); at = QFileInfo(at).path())
        if (QFileInfo(at).isSymLink()) std::abort();
}

// Ignores which folder it is asked about: GetFiles and GetDirectories draw from one queue, so the
// order of the publisher's calls decides what each listing means. Changes to the remote side are
// only counted and report success.
class ScriptedStore final : public PublishStore {
public:
    explicit ScriptedStore(QList<QByteArray> listings) : listings_(std::move(listings)) {}
    Outcome outcome;

    pw::Variant GetFiles(const QString&) override { return next(); }
    pw::Variant GetDirectories(const QString&) override { return next(); }
    bool DeleteFiles(const pw::Variant&) override { return answered(); }
    bool UpLoadFileFullName(const QString& sFile) override
    {
        // Checked before it is recorded, so the abort happens while the offending caller is still
        // on the stack.
        requireInside(sFile);
        outcome.uploaded << sFile;
        return answered();
    }
    bool DeleteDirectories(const pw::Variant&) override { return answered(); }
    bool CreateDirectories(const pw::Variant&) override { return answered(); }
    bool ClearDirectory(const QString&) override { return answered(); }
    pw::Variant Aboart() override { return {}; }

private:
    bool answered()
    {
        ++outcome.calls;
        return true;
    }
    pw::Variant next()
    {
        // Counted before a listing can raise, so a failed call is included.
        ++outcome.calls;
        // A script that has run out answers with empty listings, so folders beyond it look empty
        // instead of failing.
        if (listings_.isEmpty()) return keelbase::storeText::textArray({});
        const QByteArray listing = listings_.takeFirst();
        // A listing of exactly "!" plays a remote failure. It has already left the queue, so a
        // later call goes on with the next one.
        if (listing == "!") pw::raise(1512, QString(), QStringLiteral("远程服务器：文件夹不存在"));
        QStringList entries;
        // Blank lines are dropped: an empty listing gives an empty array, and "a\n\nb" gives two
        // entries.
        for (const QByteArray& line : listing.split('\n'))
            if (!line.isEmpty()) entries << QString::fromUtf8(line);
        return keelbase::storeText::textArray(entries);
    }
    QList<QByteArray> listings_;
};

void runRecord(const QByteArray& text, Outcome& outcome)
{
    auto record = pw::makeRef<pagewright::project::Project>();
    pw::Ref<pw::IProperties> bag = pw::makeRef<keelbase::PropBag2>();
    pw::Variant value(QString::fromUtf8(text));
    bag->WriteProperty(QStringLiteral("0"), value);
    try {
        record->ReadProperties(bag);
    } catch (const pw::Error& e) {
        // These three numbers count as a proper refusal of the text and leave recordRead false;
        // any other pw::Error aborts.
        if (e.number() != 9 && e.number() != 13 && e.number() != 6) std::abort();
        return;
    }
    outcome.recordRead = true;
    // What read writes and reads back equal, unless a field held a "|".
    pagewright::project::ProjectState state, again;
    record->GetState(state);
    const auto copy = record->Clone(false);
    copy->GetState(again);
    const bool bars = state.GUID.contains(u'|') || state.Name.contains(u'|') || state.CreateDate.contains(u'|');
    if (!bars && !(state == again)) std::abort();
}

}  // namespace

Outcome run(const uint8_t* data, size_t size)
{
    Outcome outcome;
    if (size == 0) return outcome;
    // The size check above keeps size - 1 from wrapping round. The bytes are copied, so nothing
    // later depends on the caller's buffer.
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        runRecord(rest, outcome);
        return outcome;
    }
    // Splitting an empty rest still gives one empty listing, so the one-byte input "\x01" is a
    // valid script.
    auto store = pw::makeRef<ScriptedStore>(rest.split('\0'));
    auto control = std::make_shared<pagewright::project::PublishControl>();
    control->show = [](const QString&, const QString&) {};
    pagewright::project::Publisher publisher(store, local().users, control);
    auto list = pw::makeRef<pagewright::project::pFTPUpdates>();
    int64_t total = 0;
    QString error;
    control->running = true;
    // A scan that returns false skips both the checks and the apply phase, but the calls made so
    // far are still reported below.
    if (publisher.ScanFolder(local().users, false, list, total, error, QString())) {
        // Every folder the scan descended into lies inside.
        std::function<void(const pw::Ref<pagewright::project::pFTPUpdates>&)> walk =
            [&](const pw::Ref<pagewright::project::pFTPUpdates>& nodes) {
                for (int32_t i = 0; i < nodes->Count(); ++i) {
                    const auto info = nodes->Item(i)->ToType();
                    // The added slash lets a path equal to the users folder without its final
                    // slash pass the prefix test.
                    requireInside(info.LocalPath + u'/');
                    for (const QString& p : info.FilesToUpdate.LocalNames + info.FilesToAdd.LocalNames)
                        requireInside(p);
                    // The lambda calls itself by name, which is why it is held in a std::function.
                    // A node without children ends the descent.
                    walk(nodes->Item(i)->Children());
                }
            };
        // Runs before ApplyUpdates, so the scan's paths are checked before they are acted on.
        walk(list);
        publisher.ApplyUpdates(list, total, error);
    }
    outcome.calls = store->outcome.calls;
    outcome.uploaded = store->outcome.uploaded;
    return outcome;
}

std::vector<QByteArray> seeds()
{
    // Joins the listings with NUL after the odd first byte, so {"a", "!"} becomes 01 'a' 00 '!'.
    // The flag avoids a leading NUL, which would add an empty listing and shift the others by one
    // call.
    const auto script = [](std::initializer_list<const char*> listings) {
        QByteArray out("\x01", 1);
        bool first = true;
        for (const char* l : listings) {
            if (!first) out += '\0';
            out += l;
            first = false;
        }
        return out;
    };
    // The replay test picks these by position, so new seeds belong at the end.
    return {
        QByteArray(1, '\0') + QByteArray("{5A1B8F0E-0000-4000-8000-000000000001}|手册|2026-12-16|1024|768|16777215"),
        QByteArray(1, '\0') + QByteArray("g|n|d|x|2|3"),
        script({"a.pg|2020-01-01 00:00:00\nold.pg|2020-01-01 00:00:00", "sub\ngone\n..\\..\nup", "", ""}),
        script({"..\\outside.txt|2020-01-01 00:00:00\n|\n\x01\x02|x", "bob\\x\nup\n.", "!"}),
        script({"!"}),
    };
}

}  // namespace publishfuzz
