// Posted files and the form and file fill of a multipart body.

#include "HttpSupport.h"
#include "TestSupport.h"
#include "keelbase/http/HTTPPostedFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Ref;
using pw::Variant;

namespace {
const QString kId = QString::fromUtf16(kFixedBoundaryId);

// The body's parts as a receiver sees them.
Ref<HTTPContentDetails> received(HTTPContent& content)
{
    // The body is written to bytes and parsed again with the same boundary id, so the tests see
    // parts as they arrive and not the objects that were written. With differing ids the parts
    // would not be found.
    auto parts = pw::makeRef<HTTPContentDetails>();
    parts->fParse(content.Details()->toBytes(kId), kId);
    return parts;
}

// A file that can't be opened gives "<missing>", so it can't pass for an empty file when the saved
// empty one is checked.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(PostedFiles, FormValuesAndFilesFromTheParts)
{
    QTemporaryDir dir;
    const QString x = dir.filePath("x.bin");
    const QString empty = dir.filePath("empty.dat");
    {
        // The scope closes x.bin, which flushes its three bytes to disk before WriteFile uses it.
        // The second file is only created and stays empty.
        QFile f(x);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02\x03", 3);
        QFile(empty).open(QIODevice::WriteOnly);
    }
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("1"));
    content->WriteFile(x);
    content->WriteValue(Variant(int32_t(5)));
    content->WriteFile(empty);
    content->WriteValue(Variant(""));
    auto parts = received(*content);

    Ref<NameValueCollection> form;
    Ref<HTTPFileCollection> files;
    fillFormAndFiles(*parts, form, files);
    QStringList values;
    for (int32_t i = 0; i < form->Count(); ++i) values << form->GetKey(i) + u'=' + form->Item(Variant(i));
    // Each part gets a form entry under its index, and a file part shows up there as "FileStream".
    // The number 5 arrives as empty text, just like the empty string.
    EXPECT_EQ(values, (QStringList{"0=1", "1=FileStream", "2=", "3=FileStream", "4="}));

    ASSERT_EQ(files->Count(), 2);
    // Files are found by their full path without regard to case, so the upper-case form must
    // match.
    Variant key(x.toUpper());
    auto file = files->Item(key);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->FileName(), x);
    EXPECT_EQ(file->ContentLength(), 3);
    EXPECT_EQ(file->ContentType(), "application/octet-stream");
    // The part's own stream, at its end until a reader moves it.
    Variant one(int32_t(1));
    // Index 1 counts among all parts, where the first file follows a value; among the files alone
    // it is index 0.
    EXPECT_EQ(file->InputStream().get(), parts->Item(one)->Stream().get());
    EXPECT_EQ(file->InputStream()->Position(), 3);

    const QString saved = dir.filePath("saved.bin");
    file->SaveAs(saved);
    // All three bytes are saved although the stream stood at its end, so SaveAs does not depend on
    // the position.
    EXPECT_EQ(readFile(saved), QByteArray("\x01\x02\x03", 3));
    Variant second(int32_t(1));
    auto emptyFile = files->Item(second);
    EXPECT_EQ(emptyFile->ContentLength(), 0);
    const QString savedEmpty = dir.filePath("saved-empty");
    emptyFile->SaveAs(savedEmpty);
    EXPECT_EQ(readFile(savedEmpty), QByteArray());
    // SaveAs does not create missing folders; it raises the path error.
    EXPECT_EQ(testsupport::errorOf([&] { file->SaveAs(dir.filePath("no/such/folder/f")); }), pw::err::kPathFileAccess);
}

TEST(PostedFiles, CollectionRules)
{
    auto files = pw::makeRef<HTTPFileCollection>();
    auto a = pw::makeRef<HTTPPostedFile>();
    // Both files share one name and differ in content type, "t" and "u", so a lookup shows which
    // of them it found.
    a->fInit("t", "same", nullptr);
    auto b = pw::makeRef<HTTPPostedFile>();
    b->fInit("u", "same", nullptr);
    // Null is refused with -1 and takes no place, so a and b get indexes 0 and 1 and RemoveAt(2)
    // is the first index past the end.
    EXPECT_EQ(files->Add(nullptr), -1);
    files->Add(a);
    files->Add(b);
    Variant name("SAME");
    // With duplicate names, the first one added wins.
    EXPECT_EQ(files->Item(name).get(), a.get());
    EXPECT_EQ(testsupport::errorOf([&] { files->RemoveAt(2); }), pw::err::kInvalidCall);
    EXPECT_EQ(testsupport::errorOf([&] { files->RemoveAt(-1); }), pw::err::kInvalidCall);
    EXPECT_EQ(files->Count(), 2);

    auto back = pw::makeRef<HTTPFileCollection>();
    back->DeserializeFromStream(files->SerializeToStream());
    ASSERT_EQ(back->Count(), 2);
    Variant zero(int32_t(0));
    EXPECT_EQ(back->Item(zero)->ContentType(), "t");
    auto fromXml = pw::makeRef<HTTPFileCollection>();
    fromXml->Deserialize(files->Serialize());
    EXPECT_EQ(fromXml->Count(), 2);
    // Remove takes out only the first match, so the same name now finds b.
    files->Remove(name);
    EXPECT_EQ(files->Item(name).get(), b.get());
}
