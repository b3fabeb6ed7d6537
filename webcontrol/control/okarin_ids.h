#pragma once
// Identifiers of the control module: its type library, interfaces and classes.
#include "platform/com/com_types.h"

namespace okarin {

using plat::com::GUID;

inline constexpr GUID kLibId = {0x9D2B47F1, 0x0C6A, 0x4B39, {0x8E, 0x52, 0x71, 0xA4, 0xC3, 0xE9, 0xD0, 0xB8}};
inline constexpr GUID kIidDOkarin = {0xC58F0E23, 0x7A91, 0x4D6C, {0xB0, 0xE4, 0x3F, 0x16, 0xD9, 0x2A, 0x5C, 0x71}};
inline constexpr GUID kIidDOkarinEvents = {0x6F04A9D8, 0xE2C3, 0x4A57, {0x9B, 0x18, 0xC0, 0xD5, 0xE7, 0xF3, 0x4A, 0x96}};
inline constexpr GUID kClsidOkarin = {0x3A6E91C2, 0x5B7D, 0x4E08, {0x9C, 0x41, 0xD2, 0xF7, 0xA0, 0x8B, 0x6E, 0x35}};
inline constexpr GUID kClsidOkarinPropPage = {0xB1E7C5A0, 0x48D2, 0x4F93, {0xA6, 0xC8, 0x5E, 0x0B, 0x9D, 0x74, 0xF2, 0x13}};
inline constexpr GUID kCatidSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr GUID kCatidSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

inline constexpr char kProgIdCtrl[] = "OKARIN.OkarinCtrl.1";
inline constexpr char kProgIdPropPage[] = "OKARIN.OkarinPropPage.1";
inline constexpr char kSafeForScriptingText[] = "QDControl that are safely scriptable";
inline constexpr char kSafeForInitializingText[] = "QDControl safely initializable from persistent data";

// Recompose on resize, cannot link inside, inside-out, activate when visible, set client
// site first.
inline constexpr int kMiscStatus = 0x20191;
// The module's bitmap resource that tool boxes show for the control.
inline constexpr int kToolboxBitmap = 1;
inline constexpr int kControlVersion = 0x10000;
inline constexpr plat::com::DISPID kDispidRemoteIPAddr = 1;
inline constexpr plat::com::LCID kCategoryLocale = 0x0409;
inline constexpr char kTypeLibraryType[] = "TYPELIB";

}  // namespace okarin
