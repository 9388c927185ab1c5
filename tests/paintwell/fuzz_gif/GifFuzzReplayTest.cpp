// Replays the GIF fuzz inputs as an ordinary test (FuzzReplay.h).

#include "FuzzReplay.h"
#include "GifFuzz.h"

namespace {
void run(const QByteArray& input)
{
    giffuzz::run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
}  // namespace

TEST(GifFuzzReplayTest, SeedsTheirCutsAndChangedBytesDecodeSafely)
{
    fuzzreplay::seedsCutsAndChanges(giffuzz::seeds(), QStringLiteral("gif"), run);
}

TEST(GifFuzzReplayTest, KeptInputsDecodeSafely) { fuzzreplay::keptInputs(QStringLiteral(GIF_FUZZ_REGRESSIONS), run); }
