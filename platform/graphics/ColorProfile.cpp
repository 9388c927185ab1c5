#include "platform/graphics/ColorProfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <lcms2.h>

namespace pw::gdip {

OutputProfile::~OutputProfile() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

std::shared_ptr<const OutputProfile> OutputProfile::load(const QString& fileName, Status& status)
{
    status = Status::InvalidParameter;
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists()) {
        status = fileName.isEmpty() ? Status::InvalidParameter : Status::FileNotFound;
        return nullptr;
    }
    if (!info.isFile() || info.size() > kMaxProfileBytes) return nullptr;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.read(kMaxProfileBytes + 1);
    if (bytes.size() > kMaxProfileBytes) return nullptr;

    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!profile) return nullptr;
    cmsHTRANSFORM transform = nullptr;
    if (cmsGetColorSpace(profile) == cmsSigCmykData && cmsGetDeviceClass(profile) == cmsSigOutputClass) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        transform = cmsCreateTransform(srgb, TYPE_RGB_FLT, profile, TYPE_CMYK_FLT, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        cmsCloseProfile(srgb);
    }
    cmsCloseProfile(profile);
    if (!transform) return nullptr;
    status = Status::Ok;
    return std::shared_ptr<const OutputProfile>(new OutputProfile(transform));
}

std::array<float, 4> OutputProfile::inks(float r, float g, float b) const
{
    const float rgb[3] = {r, g, b};
    float cmyk[4] = {0, 0, 0, 0};  // percentages
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), rgb, cmyk, 1);
    std::array<float, 4> out{};
    for (size_t i = 0; i < 4; ++i) out[i] = std::clamp(std::isfinite(cmyk[i]) ? cmyk[i] / 100.0f : 0.0f, 0.0f, 1.0f);
    return out;
}

}  // namespace pw::gdip
