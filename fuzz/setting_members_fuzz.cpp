// Each setting blob a camera or the core keeps, alone: the first byte picks the reader, the
// rest is its blob. What a member takes it must be able to write back, or the next rewrite
// of the configuration file would lose it.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fuzz/member_seeds.h"
#include "fuzz/seed_writer.h"
#include "lib/models/user_list.h"
#include "lib/persistence/blob.h"
#include "server/channels/camera_members.h"
#include "server/mail/ip_announce_service.h"

namespace {

constexpr size_t kSaveRoom = 1 << 20;
constexpr uint8_t kUserList = CameraMembers::kCount;
constexpr uint8_t kIpAnnounce = CameraMembers::kCount + 1;
constexpr uint8_t kReaders = CameraMembers::kCount + 2;

// Shared, as the camera's blob check shares one set: a recorder holds megabytes.
CameraMembers& Members() {
    static CameraMembers members;
    return members;
}

CUserList& Users() {
    static CUserList users;
    return users;
}

FuzzSeed Tagged(uint8_t which, CPersistent& p) {
    FuzzSeed out(kSaveRoom + 1);
    out[0] = which;
    const int n = p.Save(out.data() + 1, kSaveRoom);
    if (n <= 0) std::abort();
    out.resize(static_cast<size_t>(n) + 1);
    return out;
}

// Loads, then saves and loads again: what was taken must come back the same size.
void RoundTrip(CPersistent& p, const uint8_t* data, size_t size, const std::function<void()>& clear) {
    clear();
    const int used = p.Load(data, size);
    if (used <= 0) return;
    if (static_cast<size_t>(used) > size) std::abort();
    static std::vector<uint8_t> saved(kSaveRoom);
    const int written = p.Save(saved.data(), saved.size());
    if (written <= 0) std::abort();
    clear();
    if (p.Load(saved.data(), static_cast<size_t>(written)) != written) std::abort();
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    CameraMembers filled;
    FillMembers(filled);
    const auto order = filled.InBlobOrder();
    for (uint8_t i = 0; i < CameraMembers::kCount; ++i) seeds.push_back(Tagged(i, *order[i]));
    CUserList users;
    users.AddUser("admin", "secret", 3);
    users.AddUser("guard", "", 1);
    seeds.push_back(Tagged(kUserList, users));
    FuzzSeed announce = {kIpAnnounce};
    for (const char* text : {"pop.example", "smtp.example", "me@example", "kova", "password"}) {
        const std::string s(text);
        const uint32_t n = static_cast<uint32_t>(s.size());
        for (int b = 0; b < 4; ++b) announce.push_back(static_cast<uint8_t>(n >> (8 * b)));
        announce.insert(announce.end(), s.begin(), s.end());
    }
    for (uint8_t b : {60, 0, 0, 0}) announce.push_back(b);
    seeds.push_back(announce);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t which = data[0] % kReaders;
    ++data;
    --size;
    if (which < CameraMembers::kCount) {
        CPersistent& member = *Members().InBlobOrder()[which];
        RoundTrip(member, data, size, [&] { member.Stop(); });
    } else if (which == kUserList) {
        RoundTrip(Users(), data, size, [] {});
    } else {
        // The stored password is turned back later; parsing alone must hold.
        BlobReader in(data, size);
        IpAnnounceSettings settings;
        if (CIpAnnounceService::ParseBlob(in, settings) && in.offset() > size) std::abort();
    }
    return 0;
}
