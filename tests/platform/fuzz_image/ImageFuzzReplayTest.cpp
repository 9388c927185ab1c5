// Replays the image fuzz inputs as an ordinary test (FuzzReplay.h).

#include "FuzzReplay.h"
#include "ImageFuzz.h"

namespace {
void run(const QByteArray& input)
{
    imagefuzz::run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
}  // namespace

TEST(ImageFuzzReplayTest, SeedsTheirCutsAndChangedBytesDecodeSafely)
{
    const std::vector<QByteArray> seeds = imagefuzz::seeds();
    ASSERT_GE(seeds.size(), 8u) << "every format the layer reads";
    fuzzreplay::seedsCutsAndChanges(seeds, QStringLiteral("image"), run);
}

TEST(ImageFuzzReplayTest, KeptInputsDecodeSafely)
{
    fuzzreplay::keptInputs(QStringLiteral(IMAGE_FUZZ_REGRESSIONS), run);
}
