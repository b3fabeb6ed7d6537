#pragma once
// Finding and loading the language library that serves a program in the system's language.
// A language library is a *.so in the program folder exporting ReceiveSupportLanguage and
// KovaLanguageResources (see resource_table.h).
#include <functional>
#include <string>
#include <sys/stat.h>

#include "platform/resources/resource_module.h"

namespace plat {

// Application ids of the programs.
constexpr int kAppServer = 512;
constexpr int kAppMonitor = 513;
constexpr int kAppNoticeDesk = 515;
constexpr int kAppWebControl = 516;
constexpr int kAppViewer = 86;

// Scans `folder` for *.so files (extension compared without case) in case-insensitive name
// order. Of the libraries that serve `applicationId`, one whose language equals the system
// language is taken at once; otherwise the last one that flags itself default. The chosen
// library becomes the current resource module (SetResourceHandle) and is returned; it stays
// loaded for the life of the process. Null when no library qualifies.
// Files not owned by root or by this user, or writable by others, are skipped unread.
const ResourceModule* LoadLanguageResourceDll(int applicationId, const std::string& folder);

// The ownership rule: owned by root or by this process's user, and not writable by others.
bool IsTrustedLibraryFile(const struct stat& st);

// Test seams; an empty function restores the real behaviour.
// Decides whether a file may be loaded, given its path and status.
void SetLibraryTrustCheckForTest(std::function<bool(const std::string& path, const struct stat& st)> check);
// Replaces the system language.
void SetSystemLanguageForTest(std::function<uint16_t()> language);

}  // namespace plat
