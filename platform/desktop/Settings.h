#pragma once
// Where the settings store keeps its files, and the forms runtime's
// per-user application settings on it. Everything lies in the program's
// folder of the config home (XdgFolders.h); nothing is machine-wide.
//
//   <config>/pagewright/<application>.ini       GetSetting, SaveSetting, DeleteSetting
//   <config>/pagewright/registry/<HIVE>.ini     one file per registry hive
//
// An application name becomes a file name with every character but letters,
// digits, "-", "_" and "." written as %XX, so no name leads out of the folder.

#include <QString>
#include <cstdint>
#include <optional>
#include "platform/desktop/Api.h"
#include "platform/desktop/SettingsFile.h"

namespace pw::desktop {

// The registry's predefined hive handles.
namespace hive {
inline constexpr int32_t kClassesRoot = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kCurrentUser = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t kLocalMachine = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t kUsers = static_cast<int32_t>(0x80000003u);
inline constexpr int32_t kCurrentConfig = static_cast<int32_t>(0x80000005u);
}  // namespace hive

// The file of a hive; nothing for a handle that names no hive.
PW_DESKTOP_API std::optional<SettingsFile> hiveFile(int32_t hive);

// The file of an application's settings.
PW_DESKTOP_API SettingsFile applicationSettingsFile(const QString& application);

// The value of key in section, or defaultValue when it is missing. Every
// value is text.
PW_DESKTOP_API QString GetSetting(const QString& application, const QString& section, const QString& key,
                                  const QString& defaultValue = {});
// Answers whether the value is stored.
PW_DESKTOP_API bool SaveSetting(const QString& application, const QString& section, const QString& key,
                                const QString& value);
// Deletes one key, or with no key the whole section; answers whether
// something was deleted.
PW_DESKTOP_API bool DeleteSetting(const QString& application, const QString& section,
                                  const std::optional<QString>& key = std::nullopt);

}  // namespace pw::desktop
