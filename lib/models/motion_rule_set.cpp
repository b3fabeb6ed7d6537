/*
 * Turns a stream of camera frames into a yes/no motion decision. Process works at most once per
 * check interval: it stores the frame as per-pixel distances from 192 in one of two buffers,
 * measures each region's cells against the other buffer, steps each region's pending/triggered
 * state, and fires when any AND/OR rule holds. Regions own their cells, while rules point at
 * regions of the same set, so each removal path here unlinks a region from the rules before
 * freeing it. Load and Save use a flat int blob of regions followed by rules, and rules name
 * regions by id.
 */
#include "lib/models/motion_rule_set.h"

#include <algorithm>
#include <array>

#include "platform/base/tick.h"
#include "lib/persistence/blob.h"
#include "lib/pictures/grey_weights.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A 20 x 20 grid over a 320x240 picture gives cells of 16 x 12 pixels; CellSum depends on the
// width being exactly 16.
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 12;
constexpr int kCellPixels = kCellWidth * kCellHeight;  // 192
constexpr int kGreyStride = CMotionRuleSet::kWidth;

// |192 - v|: the measure compares how far each pixel lies from 192.
constexpr auto kDistanceFrom192 = [] {
    // Built at compile time. Values run 0..192 (grey 0 gives 192, grey 192 gives 0, grey 255 gives
    // 63), so two stored distances differ by at most 192.
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = static_cast<uint8_t>(v > 192 ? v - 192 : 192 - v);
    return t;
}();
constexpr int kGreyBytes = CMotionRuleSet::kWidth * CMotionRuleSet::kHeight;

// The cell measure reads a pixel only as its grey's distance from 192, so each check keeps
// that distance instead of the grey: one look-up per pixel instead of two per comparison,
// and a cell's sum becomes a plain sum of absolute differences.
void DistancesFrom192(const uint8_t* frame, uint8_t* out) {
    // The frame has three bytes per pixel, so it advances by 3 while the output advances by 1;
    // 76,800 bytes are written.
    for (int i = 0; i < kGreyBytes; ++i, frame += 3) out[i] = kDistanceFrom192[GreyOfPixel(frame)];
}

// Sum of |a - b| over the cell's rows, `a` and `b` at its first pixel.
unsigned CellSum(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    // A cell row is sixteen bytes: one sum-of-absolute-differences instruction.
    static_assert(kCellWidth == 16);
    __m128i sum = _mm_setzero_si128();
    for (int y = 0; y < kCellHeight; ++y, a += kGreyStride, b += kGreyStride) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        // _mm_sad_epu8 leaves two 64-bit partial sums, one for each eight-byte half of the row,
        // and both accumulate across the twelve rows.
        sum = _mm_add_epi64(sum, _mm_sad_epu8(va, vb));
    }
    // Adds the two halves. Each is at most 12 x 8 x 255, so the low 32 bits of each hold its whole
    // value.
    return static_cast<unsigned>(_mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
#else
    unsigned sum = 0;
    for (int y = 0; y < kCellHeight; ++y, a += kGreyStride, b += kGreyStride)
        for (int x = 0; x < kCellWidth; ++x) sum += static_cast<unsigned>(a[x] > b[x] ? a[x] - b[x] : b[x] - a[x]);
    return sum;
#endif
}

// Ticks are 32-bit and wrap; their distance is taken wrap-safe, then made absolute.
unsigned TickDistance(int a, int b) {
    const int32_t d = plat::TickDiff(static_cast<plat::Tick>(a), static_cast<plat::Tick>(b));
    // Negating through unsigned keeps even the most negative difference representable.
    return d < 0 ? 0u - static_cast<unsigned>(d) : static_cast<unsigned>(d);
}

// A test pattern of the capture layer (blue 192, green 0, red 0 in a sampled pixel) fires
// the detector at once.
bool HasTestPattern(const uint8_t* frame) {
    // Only every 64th pixel in this range is read, which is about 1,200 samples. One exact match
    // is enough.
    for (int pixel = 65; pixel <= 76737; pixel += 64) {
        const uint8_t* p = frame + pixel * 3;
        if (p[0] == 192 && p[1] == 0 && p[2] == 0) return true;
    }
    return false;
}

}  // namespace

CMotionRuleSet::CMotionRuleSet() {
    // The pictures before the first check are black.
    distances_[0].assign(kGreyBytes, kDistanceFrom192[0]);
    distances_[1].assign(kGreyBytes, kDistanceFrom192[0]);
    // Starting the clock now makes the first check wait one full interval after construction.
    lastCheck_ = static_cast<int>(plat::TickCount());
    for (int r = 0; r < kGridSize; ++r) {
        // The frame is a bottom-up DIB and the grey picture keeps its row order, so the
        // cell row the operator sees at the top lies at the end of the grey picture.
        const int greyRow = (kGridSize - 1 - r) * kCellHeight;
        for (int c = 0; c < kGridSize; ++c) {
            // Example: grid row 0 maps to grey row 19 x 12 = 228, so the cell at row 0, column 2
            // starts at 228 x 320 + 32 = 72,992.
            cellOffset_[r * kGridSize + c] = greyRow * kGreyStride + c * kCellWidth;
            // Every cached result is stamped with the construction tick. The first check's tick is
            // at least an interval later, so CellDifference never reuses these stamps.
            results_[r * kGridSize + c] = CellResult{lastCheck_, 0};
        }
    }
}

CMotionRuleSet::~CMotionRuleSet() = default;

bool CMotionRuleSet::ValidCell(const MotionCell& c) {
    return c.column >= 0 && c.column < kGridSize && c.row >= 0 && c.row < kGridSize;
}

// Regions and rules are built in locals and replace the set's contents only after the whole blob
// has parsed. Any failure returns 0 and leaves the set as it was. On success the result is the
// number of bytes consumed, and nextRegionId_ is not touched.
int CMotionRuleSet::Load(const uint8_t* data, size_t size) {
    BlobReader in(data, size);
    std::vector<std::unique_ptr<MotionRegion>> regions;
    std::vector<std::unique_ptr<MotionRule>> rules;

    int regionCount = 0;
    if (!in.ReadIntInRange(regionCount, 0, INT32_MAX)) return 0;
    for (int i = 0; i < regionCount; ++i) {
        auto region = std::make_unique<MotionRegion>();
        int cellCount = 0;
        // Duration and cell coordinates are clamped into range rather than refused; id and
        // sensitivity are taken as stored.
        if (!in.ReadIntClamped(region->duration, 0, kMaxDuration) || !in.ReadInt(region->id) ||
            !in.ReadInt(region->sensitivity) || !in.ReadIntInRange(cellCount, 0, INT32_MAX))
            return 0;
        // Every cell takes 8 bytes; a count beyond the data left is refused before allocating.
        if (static_cast<size_t>(cellCount) > in.remaining() / 8) return 0;
        region->cells.resize(static_cast<size_t>(cellCount));
        for (MotionCell& cell : region->cells) {
            if (!in.ReadIntClamped(cell.column, 0, kGridSize - 1) ||
                !in.ReadIntClamped(cell.row, 0, kGridSize - 1))
                return 0;
        }
        regions.push_back(std::move(region));
    }

    auto find = [&regions](int id) -> MotionRegion* {
        for (const auto& r : regions)
            if (r->id == id) return r.get();
        return nullptr;
    };
    int ruleCount = 0;
    if (!in.ReadIntInRange(ruleCount, 0, INT32_MAX)) return 0;
    for (int i = 0; i < ruleCount; ++i) {
        auto rule = std::make_unique<MotionRule>();
        int idCount = 0;
        if (!in.ReadInt(rule->type) || !in.ReadIntInRange(idCount, 0, INT32_MAX)) return 0;
        // Each id takes 4 bytes, so this is the same guard as the one for cells.
        if (static_cast<size_t>(idCount) > in.remaining() / 4) return 0;
        for (int k = 0; k < idCount; ++k) {
            int id = 0;
            if (!in.ReadInt(id)) return 0;
            // An id that names no loaded region is dropped from the rule. When ids repeat, the
            // first region in file order is the one linked.
            if (MotionRegion* r = find(id)) rule->regions.push_back(r);
        }
        rules.push_back(std::move(rule));
    }

    rules_ = std::move(rules);
    regions_ = std::move(regions);
    return static_cast<int>(in.offset());
}

int CMotionRuleSet::Save(uint8_t* data, size_t capacity) {
    BlobWriter out(data, capacity);
    out.WriteInt(static_cast<int>(regions_.size()));
    for (const auto& r : regions_) {
        out.WriteInt(r->duration);
        out.WriteInt(r->id);
        out.WriteInt(r->sensitivity);
        out.WriteInt(static_cast<int>(r->cells.size()));
        for (const MotionCell& c : r->cells) {
            out.WriteInt(c.column);
            out.WriteInt(c.row);
        }
    }
    out.WriteInt(static_cast<int>(rules_.size()));
    for (const auto& rule : rules_) {
        out.WriteInt(rule->type);
        out.WriteInt(static_cast<int>(rule->regions.size()));
        for (const MotionRegion* r : rule->regions) out.WriteInt(r->id);
    }
    // If the buffer is too small for the whole blob, the result is 0 rather than a partial size.
    // Rules are written after regions and name them by id, so Load can relink them.
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

// At least 500 ms must lie between the ticks in either direction, so a tick that runs backwards
// also makes a check due.
bool CMotionRuleSet::ChecksAt(int tick) const { return TickDistance(tick, lastCheck_) >= kCheckIntervalMs; }

int CMotionRuleSet::Process(int tick) {
    // Between checks there is nothing to do. No yield of the processor here: the alarm
    // threads run at normal priority under a fair scheduler, so a yield on every frame only
    // costs a system call.
    if (!ChecksAt(tick)) return 0;
    if (!frame_) return 0;
    // The test pattern fires without updating lastCheck_ or the buffers, so the next call checks
    // again.
    if (HasTestPattern(frame_)) return 1;

    // With current_ at 1, buffer 0 receives this check's picture, and buffer 1 still holds the
    // previous check's picture until current_ flips below.
    DistancesFrom192(frame_, distances_[current_ == 1 ? 0 : 1].data());
    EvaluateRegions(tick);
    const bool fired = EvaluateRules();
    lastCheck_ = tick;
    // The flip has to come after evaluation. Until then CellDifference reads the new picture as a
    // and the previous one as b.
    current_ = current_ == 1 ? 0 : 1;
    return fired ? 1 : 0;
}

int CMotionRuleSet::CellDifference(int cell, int tick) {
    CellResult& result = results_[cell];
    // A cell shared by several regions is measured only once per check, because the cache is keyed
    // by the check's tick.
    if (result.tick == tick) return result.value;
    const uint8_t* a = distances_[current_ == 1 ? 0 : 1].data() + cellOffset_[cell];
    const uint8_t* b = distances_[current_ == 1 ? 1 : 0].data() + cellOffset_[cell];
    const unsigned sum = CellSum(a, b);
    result.tick = tick;
    // Scales the sum to 0..75. Per pixel the difference is at most 192, so the maximum is 192 x
    // 192 x 100 / 255 / 192 = 75. Example: every pixel differing by 51 gives a sum of 9,792, then
    // 979,200 / 255 = 3,840, then / 192 = 20.
    result.value = static_cast<int>(sum * 100u / 255u / kCellPixels);
    return result.value;
}

int CMotionRuleSet::ThresholdFor(int sensitivity) {
    // Examples: sensitivity 20 gives t = 80, which is above 30, so 12. Sensitivity 5 gives t = 95
    // and threshold 8. Sensitivity 80 gives t = 20 and threshold 20. A higher stored value
    // therefore needs a larger change.
    const unsigned t = 100u - static_cast<unsigned>(sensitivity);
    if (t > 90) return 8;
    if (t > 30) return 12;
    return 20;
}

void CMotionRuleSet::EvaluateRegions(int tick) {
    for (const auto& region : regions_) {
        const int threshold = ThresholdFor(region->sensitivity);
        bool changed = false;
        for (const MotionCell& c : region->cells) {
            // One cell at or above the threshold is enough to mark the whole region changed.
            if (CellDifference(c.row * kGridSize + c.column, tick) >= threshold) {
                changed = true;
                break;
            }
        }
        // A check without change cancels both a pending wait and a trigger.
        if (!changed) {
            region->triggered = 0;
            region->pending = 0;
        } else if (!region->triggered) {
            if (!region->pending) {
                region->pending = 1;
                region->firstDetection = tick;
            } else if (TickDistance(tick, region->firstDetection) >=
                       static_cast<unsigned>(region->duration) * 1000u) {
                region->triggered = 1;
            }
        }
    }
}

bool CMotionRuleSet::EvaluateRules() const {
    bool any = false;
    for (const auto& rule : rules_) {
        bool holds = false;
        // An AND rule with no regions holds. An OR rule with none never holds, and neither does a
        // rule of any other type.
        if (rule->type == MotionRule::kAnd) {
            holds = true;
            for (const MotionRegion* r : rule->regions) holds = holds && r->triggered != 0;
        } else if (rule->type == MotionRule::kOr) {
            for (const MotionRegion* r : rule->regions) holds = holds || r->triggered != 0;
        }
        any = any || holds;
    }
    return any;
}

int CMotionRuleSet::ResetRegions() {
    ClearRegionFlags();
    return 1;
}

void CMotionRuleSet::ClearRegionFlags() {
    for (const auto& r : regions_) {
        r->triggered = 0;
        r->pending = 0;
    }
}

MotionRegion* CMotionRuleSet::AddRegion(int duration, int sensitivity,
                                        const std::vector<MotionCell>& cells) {
    // Sensitivity is stored without any check.
    if (cells.empty() || duration < 0 || duration > kMaxDuration) return nullptr;
    for (const MotionCell& c : cells)
        if (!ValidCell(c)) return nullptr;
    auto region = std::make_unique<MotionRegion>();
    region->duration = duration;
    region->sensitivity = sensitivity;
    region->cells = cells;
    // The counter advances even if the caller later renumbers the region.
    region->id = nextRegionId_++;
    regions_.push_back(std::move(region));
    return regions_.back().get();
}

MotionRegion* CMotionRuleSet::FindRegion(int id) const {
    for (const auto& r : regions_)
        if (r->id == id) return r.get();
    return nullptr;
}

int CMotionRuleSet::DeleteRegion(int id) {
    for (const auto& r : regions_)
        if (r->id == id) return RemoveRegion(r.get());
    return 0;
}

int CMotionRuleSet::RemoveRegion(const MotionRegion* region) {
    auto it = std::find_if(regions_.begin(), regions_.end(), [&](const auto& r) { return r.get() == region; });
    if (it == regions_.end()) return 0;
    // A rule never keeps a pointer to a freed region.
    for (const auto& rule : rules_)
        std::erase(rule->regions, region);
    regions_.erase(it);
    return 1;
}

void CMotionRuleSet::RemoveAll() {
    rules_.clear();
    regions_.clear();
}

void CMotionRuleSet::TakeContentsOf(CMotionRuleSet& from) {
    // Without this check, a transfer from itself would empty the set.
    if (&from == this) return;
    RemoveAll();
    rules_ = std::move(from.rules_);
    regions_ = std::move(from.regions_);
    // Moved-from vectors are only guaranteed to be valid, not empty, which is why they are cleared
    // explicitly.
    from.rules_.clear();
    from.regions_.clear();
    nextRegionId_ = from.nextRegionId_;
}

MotionRule* CMotionRuleSet::AddRule(int type, const std::vector<int>& regionIds) {
    auto rule = std::make_unique<MotionRule>();
    rule->type = type;
    for (int id : regionIds)
        if (MotionRegion* r = FindRegion(id)) rule->regions.push_back(r);
    rules_.push_back(std::move(rule));
    // The rule is added even when no id matched; its region list is then empty.
    return rules_.back().get();
}

std::unique_ptr<CMotionRuleSet> CMotionRuleSet::Clone() const {
    // The copy starts from a fresh constructor, so it has no frame source, black buffers and a new
    // check clock.
    auto copy = std::make_unique<CMotionRuleSet>();
    copy->nextRegionId_ = nextRegionId_;
    for (const auto& r : regions_) {
        auto region = std::make_unique<MotionRegion>(*r);
        // Copies start untriggered.
        region->triggered = 0;
        copy->regions_.push_back(std::move(region));
    }
    for (const auto& rule : rules_) {
        auto c = std::make_unique<MotionRule>();
        c->type = rule->type;
        for (const MotionRegion* r : rule->regions)
            if (MotionRegion* linked = copy->FindRegion(r->id)) c->regions.push_back(linked);
        copy->rules_.push_back(std::move(c));
    }
    return copy;
}
