/*
 * Keeps the current package preview in one shared slot that the setter replaces and the getter
 * copies, so a caller's copy outlives a replacement.
 */
#include "pagewright/shell/PackagePreviewSeam.h"

namespace pagewright::shell {

namespace {

std::shared_ptr<PackagePreview>& registeredPackagePreview()
{
    static std::shared_ptr<PackagePreview> preview;
    return preview;
}

}  // namespace

void setPackagePreview(std::shared_ptr<PackagePreview> preview) { registeredPackagePreview() = std::move(preview); }

std::shared_ptr<PackagePreview> packagePreview() { return registeredPackagePreview(); }

}  // namespace pagewright::shell
