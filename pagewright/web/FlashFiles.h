#pragma once
// What the Flash views' URL scheme serves, and nothing else. A view's URLs
// are "pwflash://v<N>/<part>": the part "player.html" is the view's page,
// "runtime/<name>" a file of the runtime's folder and "movie/<path>" a file
// of the movie's folder (sub-folders allowed). A file is served only when
// its resolved path (links followed) lies inside its folder, it is a
// regular file and it is not larger than kLargestFile; a name with a
// backslash, a NUL or a ".." segment (after decoding) is refused at once.
// Which files of the movie's folder a view asks for besides its movie is
// the view's to decide, by flashReach below.

#include <QString>
#include <QUrl>

#include <cstdint>

namespace pagewright::web {

inline constexpr char kFlashScheme[] = "pwflash";
inline constexpr int64_t kLargestFile = int64_t(256) << 20;

struct FlashFolders {
    QString runtime;
    QString movie;
};

// The local file a URL names inside its folders; empty when refused.
__attribute__((visibility("default"))) QString flashFileFor(const QString& part, const FlashFolders& folders);
// The content type a served file goes out with (.wasm as application/wasm,
// which the runtime's streaming compile needs).
__attribute__((visibility("default"))) QByteArray flashContentType(const QString& path);

// Whether a movie asks for the network: the UseNetwork bit (0x01 of the
// first byte) of its FileAttributes tag (code 69), the first of its tags.
// Read from the head of the file (its first kFlashHead bytes are enough);
// false for a movie without the tag or the bit, an LZMA ("ZWS") movie, and
// anything that is not a movie.
inline constexpr qsizetype kFlashHead = 4096;
__attribute__((visibility("default"))) bool movieUsesNetwork(const QByteArray& head);

// Where a movie's view reaches besides the movie itself and the runtime.
struct FlashReach {
    bool folder = false;   // the other files of the movie's folder
    bool network = false;  // http and https addresses
};
// A local movie reads its folder or reaches the network, never both, as
// its UseNetwork bit says; a movie fetched from the network keeps the
// network's rules and reads no local file. AllowNetworking only narrows:
// "internal" takes the network away, "none" the folder as well.
__attribute__((visibility("default"))) FlashReach flashReach(bool usesNetwork, bool fetched,
                                                             const QString& allowNetworking);

// A movie that stops on its last frame instead of looping: the actions
// "stop" are added to the main timeline's last frame. An uncompressed
// ("FWS") or zlib ("CWS") movie comes back uncompressed with the tag
// inserted before its last ShowFrame; any other (LZMA "ZWS", cut, or not a
// movie) comes back unchanged. Layout read (little-endian):
//
//   offset  size  field
//   0       3     "FWS" or "CWS" (then zlib from offset 8)
//   3       1     version
//   4       4     length of the uncompressed file
//   8       var   RECT: 5 bits n, then 4 × n bits, padded to a byte
//   +0      4     frame rate, frame count
//   +4      var   tags: u16 code << 6 | length (0x3F: a u32 length follows)
__attribute__((visibility("default"))) QByteArray stoppedAtLastFrame(const QByteArray& movie);

}  // namespace pagewright::web
