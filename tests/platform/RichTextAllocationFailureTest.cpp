// An allocation that fails while RTF is read: the reader answers out of
// memory, the box raises 7 and stays empty, and nothing crashes.
//
// This program replaces the global allocation functions so that a test can
// make the next large allocation fail. Only the reader's own group stack
// grows that large while a small document is read (one state a nesting
// level), so a deeply nested document is where the failure lands; a flat
// one is the control that nothing else is hit.

#include "GuiApp.h"
#include "platform/Error.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The size from which the next allocation fails; 0 when none is to fail.
std::atomic<std::size_t> failFrom{0};

void* allocate(std::size_t size)
{
    std::size_t from = failFrom.load();
    if (from && size >= from && failFrom.compare_exchange_strong(from, 0)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr std::size_t kLarge = 8 << 10;

QByteArray nested(int depth) { return "{\\rtf1 " + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + "}"; }

// Arms the failure for one call and tells whether the failure was used.
template <class Call>
bool failingLargeAllocation(Call&& call)
{
    failFrom = kLarge;
    call();
    return failFrom.exchange(0) == 0;
}

TEST(RichTextAllocationFailure, AFailedAllocationWhileReadingAnswersOutOfMemoryAndLeavesTheBoxEmpty)
{
    testsupport::ScopedGuiApp app;
    const QByteArray flat = "{\\rtf1 " + QByteArray("flat\\par ").repeated(200) + "}";
    const QByteArray deep = nested(pw::rtf::kMaxGroupDepth - 2);

    QTextDocument doc;
    pw::rtf::ReadResult result{};
    EXPECT_FALSE(failingLargeAllocation([&] { result = pw::rtf::read(flat, doc); }));
    EXPECT_EQ(result, pw::rtf::ReadResult::Ok);
    ASSERT_TRUE(failingLargeAllocation([&] { result = pw::rtf::read(deep, doc); }));
    EXPECT_EQ(result, pw::rtf::ReadResult::OutOfMemory);
    EXPECT_TRUE(doc.isEmpty());

    pw::RichTextBox box;
    box.LetTextRTF(QStringLiteral("{\\rtf1 before}"));
    int32_t number = 0;
    EXPECT_TRUE(failingLargeAllocation([&] {
        try {
            box.LetTextRTF(QString::fromLatin1(deep));
        } catch (const pw::Error& e) {
            number = e.number();
        }
    }));
    EXPECT_EQ(number, pw::err::kOutOfMemory);
    EXPECT_TRUE(box.Text().isEmpty());
    box.LetTextRTF(QString::fromLatin1(deep));  // with the memory back, the same text reads
    EXPECT_EQ(box.Text(), u"deep");

    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    int32_t status = -1;
    EXPECT_TRUE(failingLargeAllocation(
        [&] { status = pw::drawRichText(painter, image.size(), QString::fromLatin1(deep), 0, 0, 200, 100); }));
    EXPECT_EQ(status, 1);  // refused, as any text that cannot be read
}

}  // namespace
