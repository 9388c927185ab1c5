#pragma once
// CMYK output profiles (ICC, read through littleCMS) for the output-channel
// adjustment of image attributes: the profile says how much of each ink
// an sRGB colour takes.
//
// A profile is a local path to a regular file of at most kMaxProfileBytes.
// A missing file answers FileNotFound (10); a folder, a file that is not an
// ICC profile, or a profile that is not a CMYK output profile answer
// InvalidParameter (2).

#include "platform/Api.h"
#include "platform/graphics/GpStatus.h"

#include <QString>

#include <array>
#include <memory>

namespace pw::gdip {

constexpr qint64 kMaxProfileBytes = qint64(16) << 20;

class PW_PLATFORM_API OutputProfile {
public:
    ~OutputProfile();
    OutputProfile(const OutputProfile&) = delete;
    OutputProfile& operator=(const OutputProfile&) = delete;

    static std::shared_ptr<const OutputProfile> load(const QString& fileName, Status& status);
    // The cyan, magenta, yellow and black inks (0–1) of an sRGB colour (0–1).
    std::array<float, 4> inks(float r, float g, float b) const;

private:
    explicit OutputProfile(void* transform) : transform_(transform) {}
    void* transform_;  // a littleCMS transform from sRGB to the profile's CMYK
};

}  // namespace pw::gdip
