/*
 * Builds the seeds and rewrites that the configuration fuzz targets use. There is a first-start
 * core and a filled core, the core's fields written alone, and whole files made of the magic, the
 * display layout, the cameras' blobs and the core fields. Both writers write into reused rooms of
 * the largest configuration size and return a copy of just the written prefix. WriteConfigFile
 * calls WriteCore first, then assembles the whole file in the other room.
 */
#include "fuzz/core_seeds.h"

#include <cstddef>
#include <cstdlib>

#include "lib/persistence/blob.h"
#include "platform/profile/protect.h"

namespace {

constexpr size_t kRoom = core_settings::kMaxConfigBytes;

// Reused: a fresh megabyte per run would cost more than the parse.
std::vector<uint8_t>& Room(int which) {
    // Index 0 is used only by WriteCore and index 1 only by WriteConfigFile.
    static std::vector<uint8_t> rooms[2] = {std::vector<uint8_t>(kRoom), std::vector<uint8_t>(kRoom)};
    return rooms[which];
}

}  // namespace

void QuietPasswordLog() {
    // The lambda runs once per process, so the first call installs the silent logger and later
    // calls do nothing.
    static const bool quiet = [] {
        plat::SetProtectLogger([](const std::string&) {});
        return true;
    }();
    (void)quiet;
}

std::vector<CoreFileValues> SampleCores() {
    // As a core starts without a file.
    CoreFileValues first;
    first.autorun = 1;
    first.remote = 1;
    first.ptzSpeed = 3;
    first.perHour = 1;
    first.nPerHour = 6;

    CoreFileValues filled = first;
    filled.adminFlag = 1;
    filled.adminPassword = "gatehouse";
    // The stored form comes from plat::Protect itself rather than a literal, and a refusal stops
    // seed building.
    const std::optional<std::string> stored = plat::Protect(filled.adminPassword);
    if (!stored) std::abort();
    filled.adminStored = *stored;
    filled.protectedOps = {1, 0, 1, 0, 1, 1, 0, 1};
    filled.ipAnnounce = 1;
    filled.ipAnnounceSettings.mailboxServer = "pop.example";
    filled.ipAnnounceSettings.smtpServer = "smtp.example";
    filled.ipAnnounceSettings.address = "me@example";
    filled.ipAnnounceSettings.mailboxUser = "kova";
    filled.ipAnnounceSettings.mailboxPassword = "password";
    filled.ipAnnounceSettings.interval = 60;
    filled.publicFlag = 1;
    filled.publicAddress = "203.0.113.7";
    filled.ptzEnable = 1;
    filled.ptzProtocol = 1;
    filled.ptzPort = 2;
    filled.ptzPortProtocol = {0, 1, 1, 0};
    filled.ptzSelected = 3;
    filled.autoReboot = 1;
    filled.perDay = 1;
    filled.nPerHour = 12;
    filled.mixStart = 1700000000;
    return {first, filled};
}

std::optional<FuzzSeed> WriteCore(const CoreFileValues& v) {
    std::vector<uint8_t>& room = Room(0);
    BlobWriter w(room.data(), room.size());
    // Any result other than kWritten gives nothing rather than a partial seed.
    if (WriteCoreFields(w, v) != CoreWrite::kWritten) return std::nullopt;
    // Only the w.offset() bytes written are copied out of the room.
    return FuzzSeed(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(w.offset()));
}

std::optional<FuzzSeed> WriteConfigFile(const uint8_t* display, const uint8_t* cameras, size_t cameraBytes,
                                        const CoreFileValues& core) {
    const std::optional<FuzzSeed> fields = WriteCore(core);
    if (!fields) return std::nullopt;
    std::vector<uint8_t>& room = Room(1);
    BlobWriter w(room.data(), room.size());
    // The file is written in this order: magic, a fixed kDisplayLayoutBytes of layout, cameraBytes
    // of camera blobs, then the core fields.
    w.WriteString(core_settings::kMagic);
    w.WriteBytes(display, core_settings::kDisplayLayoutBytes);
    w.WriteBytes(cameras, cameraBytes);
    w.WriteBytes(fields->data(), fields->size());
    // The writer is checked once, after all four writes, and nothing is returned when it reports
    // failure.
    if (!w.ok()) return std::nullopt;
    return FuzzSeed(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(w.offset()));
}
