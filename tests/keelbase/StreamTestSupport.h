/*
 * Lets one typed test body run over both a file-backed and an in-memory stream. MemoryKind and
 * FileKind offer the same static members, so a test asks its type parameter for an open stream
 * through make and for the stream's IStream view through toIStream. The remaining helpers write a
 * file, read content back as bytes, and check every answer of a stream that is not open.
 */
#pragma once
// Shared by the stream tests: the two stream classes as test parameters
// (each made open over given content) and the zero answers of a closed stream.

#include "keelbase/storage/QoFileStream.h"
#include "keelbase/storage/QoMemoryStream.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace streamtest {

inline constexpr uint16_t kByteArray = pw::vt::Array | pw::vt::Byte;

using testsupport::hex;

// The content without moving the position.
inline QByteArray contentOf(keelbase::QoStream& s)
{
    pw::Variant all = s.Mid(0);
    // An array without bounds becomes an empty QByteArray, so a closed stream and an open but
    // empty one look alike here.
    return all.array().isSized() ? all.toBytes() : QByteArray();
}

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A short write counts as a failure too. ADD_FAILURE does not stop the test, so the path is
    // returned even then; the file itself is closed when f goes out of scope.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
    return path;
}

struct MemoryKind {
    static constexpr bool kIsFile = false;
    static pw::Ref<keelbase::QoStream> make(const QTemporaryDir&, const QByteArray& content)
    {
        auto s = pw::makeRef<keelbase::QoMemoryStream>();
        if (!content.isEmpty()) s->InitFromBytes(content);
        return s;
    }
    static pw::Ref<pw::SystemStream> toIStream(keelbase::QoStream& s)
    {
        return dynamic_cast<keelbase::QoMemoryStream&>(s).ToIStream();
    }
};

struct FileKind {
    static constexpr bool kIsFile = true;
    static pw::Ref<keelbase::QoStream> make(const QTemporaryDir& dir, const QByteArray& content)
    {
        // Counts across all calls, so two streams made in one directory never share a file:
        // s1.bin, then s2.bin.
        static int serial = 0;
        const QString name = QStringLiteral("s%1.bin").arg(++serial);
        auto s = pw::makeRef<keelbase::QoFileStream>();
        // For empty content no file is written; OpenIt gets a path that does not exist yet and
        // must still succeed.
        const QString path = content.isEmpty() ? dir.filePath(name) : writeFile(dir, name, content);
        EXPECT_TRUE(s->OpenIt(path));
        return s;
    }
    static pw::Ref<pw::SystemStream> toIStream(keelbase::QoStream& s)
    {
        return dynamic_cast<keelbase::QoFileStream&>(s).ToIStream();
    }
};

struct KindName {
    template <class T>
    static std::string GetName(int)
    {
        return T::kIsFile ? "File" : "Memory";
    }
};

// What a closed or null stream answers; instrAnswer is Instr's (-1 or 0).
inline void expectNullAnswers(keelbase::QoStream& s, int32_t instrAnswer)
{
    using V = pw::Variant;
    // The value must have the byte array type and yet no bounds, which differs from an array that
    // was sized.
    auto neverSized = [](const V& v) { return v.isByteArray() && !v.array().isSized(); };
    auto source = pw::makeRef<keelbase::QoMemoryStream>();
    source->InitFromBytes(hex("0102"));
    // A marker value: the three reads below must leave it untouched, not merely answer 0.
    V out(u"keep"_qs);

    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.CanRead());
    EXPECT_FALSE(s.CanWrite());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_FALSE(s.IsOutOfRange());
    EXPECT_EQ(s.ReadLine(), QString());
    EXPECT_TRUE(neverSized(s.Mid()));
    EXPECT_EQ(s.Instr(0, u"a"_qs), instrAnswer);
    EXPECT_TRUE(neverSized(s.Replace(u"a"_qs, u"b"_qs)));
    EXPECT_TRUE(neverSized(s.ReplaceEx(0, 1, u"b"_qs)));
    EXPECT_FALSE(s.Remove(0, 1));
    EXPECT_EQ(s.ReadVariant(pw::vt::Long, out), 0);
    EXPECT_EQ(s.ReadBlock(out), 0);
    EXPECT_EQ(s.ReadChunk(out), 0);
    EXPECT_TRUE(out.sameAs(V(u"keep"_qs)));
    EXPECT_EQ(s.WriteLong(1), 0);
    EXPECT_EQ(s.WriteString(u"abc"_qs), 0);
    EXPECT_EQ(s.WriteVariant(V(int16_t(1))), 0);
    EXPECT_EQ(s.InsertByte(1, 0), 0);
    EXPECT_EQ(s.WriteFromStream(source), 0);
    EXPECT_EQ(s.InsertFromStream(source, 0), 0);
    EXPECT_EQ(s.WriteChunck(V::fromBytes(hex("01"))), 0);
    EXPECT_EQ(s.InsertChunck(V::fromBytes(hex("01")), 0), 0);
    EXPECT_FALSE(s.MoveTo(0));
    EXPECT_EQ(s.SeekPosition(0, keelbase::qoSeekBegin), 0);
    EXPECT_TRUE(neverSized(s.ToArray()));
    // Asked again after all the refused writes, to show that none of them left content behind.
    EXPECT_EQ(s.Length(), 0);
}

}  // namespace streamtest
