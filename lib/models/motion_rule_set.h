#pragma once
// A camera's motion detector: regions of cells on a 20 x 20 grid over the 320x240 picture,
// combined into AND/OR rules. Each check compares the grey picture with the one of the
// previous check, cell by cell.
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/persistence/persistent.h"

struct MotionCell {
    int column = 0;  // 0..19, left to right
    int row = 0;     // 0..19, row 0 at the top of the picture as the operator sees it
};

struct MotionRegion {
    int triggered = 0;
    int pending = 0;
    int firstDetection = 0;  // tick of the check that made the region pending
    int id = 0;
    int duration = 0;     // seconds of steady change before the region triggers
    static constexpr int kMaxSensitivity = 100;
    int sensitivity = 0;  // stored value s, 0..100; the threshold is chosen from 100 - s
    std::vector<MotionCell> cells;
};

struct MotionRule {
    enum { kAnd = 0, kOr = 1 };
    int type = kAnd;
    std::vector<MotionRegion*> regions;  // not owned; regions of the same set
};

class CMotionRuleSet : public CPersistent {
public:
    static constexpr int kGridSize = 20;
    static constexpr int kCells = kGridSize * kGridSize;
    static constexpr int kMaxDuration = 99;
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int kFrameBytes = kWidth * kHeight * 3;
    static constexpr int kCheckIntervalMs = 500;

    CMotionRuleSet();
    ~CMotionRuleSet() override;
    CMotionRuleSet(const CMotionRuleSet&) = delete;
    CMotionRuleSet& operator=(const CMotionRuleSet&) = delete;

    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    // 1 when the detector fires at this check.
    int Process(int tick) override;
    // True when Process at `tick` would look at the frame (a check is due).
    bool ChecksAt(int tick) const;
    // The tick from which Process looks at the frame again.
    int NextCheckTick() const { return static_cast<int>(static_cast<uint32_t>(lastCheck_) + kCheckIntervalMs); }
    int Start() override { return ResetRegions(); }
    int Stop() override { return NothingToDo(); }
    int Reset() override { return ResetRegions(); }

    int ResetRegions();
    void ClearRegionFlags();

    // The camera's current frame: 320x240 bottom-up DIB (blue, green, red), 230,400 bytes.
    void SetFrameSource(const uint8_t* frame) { frame_ = frame; }

    // A new region at the end of the list with id = next region id; null for an empty
    // cell list, a cell off the grid or a duration outside 0..99.
    MotionRegion* AddRegion(int duration, int sensitivity, const std::vector<MotionCell>& cells);
    MotionRegion* FindRegion(int id) const;
    // Removes the first region with that id, and drops it from every rule that names it.
    int DeleteRegion(int id);
    // Removes exactly this region (whatever its id), and drops it from every rule; 1 when found.
    int RemoveRegion(const MotionRegion* region);
    void RemoveAll();
    std::unique_ptr<CMotionRuleSet> Clone() const;
    // Empties this set, then takes every rule and then every region of `from`, in order, and
    // its next region id; `from` is left empty. Rules keep pointing at the same regions.
    void TakeContentsOf(CMotionRuleSet& from);

    // A rule over the regions with these ids (ids without a region are skipped).
    MotionRule* AddRule(int type, const std::vector<int>& regionIds);

    const std::vector<std::unique_ptr<MotionRegion>>& Regions() const { return regions_; }
    const std::vector<std::unique_ptr<MotionRule>>& Rules() const { return rules_; }
    std::vector<std::unique_ptr<MotionRule>>& Rules() { return rules_; }
    int NextRegionId() const { return nextRegionId_; }

    // Threshold of a cell change for a stored sensitivity.
    static int ThresholdFor(int sensitivity);

private:
    struct CellResult {
        int tick;
        int value;
    };

    int CellDifference(int cell, int tick);
    void EvaluateRegions(int tick);
    bool EvaluateRules() const;
    static bool ValidCell(const MotionCell& c);

    const uint8_t* frame_ = nullptr;
    int nextRegionId_ = 0;
    std::vector<std::unique_ptr<MotionRegion>> regions_;
    std::vector<std::unique_ptr<MotionRule>> rules_;
    // Each check's grey picture as every pixel's distance from 192 (see CellDifference).
    std::vector<uint8_t> distances_[2];
    int current_ = 1;  // 1: the next check writes the first buffer
    CellResult results_[kCells];
    int cellOffset_[kCells];
    int lastCheck_;
};
