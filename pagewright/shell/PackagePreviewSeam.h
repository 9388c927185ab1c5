#pragma once
// The main window's package preview, which its own work registers: a later
// instance's ".pgst" file and one the explorer opens reach it through here.
// Until it is registered, such files are ignored as any other file is.

#include <QString>

#include <memory>

namespace pagewright::shell {

class PackagePreview {
public:
    virtual ~PackagePreview() = default;
    // True while a preview window is open.
    virtual bool isShowing() const = 0;
    // Previews the package file; returns when the preview has closed.
    virtual void PreviewPackage(const QString& path) = 0;
};

// Null removes it.
void setPackagePreview(std::shared_ptr<PackagePreview> preview);
// Null until one is registered.
std::shared_ptr<PackagePreview> packagePreview();

}  // namespace pagewright::shell
