/*
 * Builds the step list of a command from a table keyed by command code. For protocol 1 the list is
 * a single frame. For protocol 0 each straight movement becomes a start frame, a pause set by the
 * speed, a stop frame and a short rest. Diagonals are built as two straight movements with a pause
 * between them.
 */
#include "server/serial/ptz_frames.h"

#include <algorithm>

namespace {

// start and stop hold the protocol 0 command bytes; diagonal rows leave both empty and name the
// straight rows to use instead.
struct Row {
    int code;
    uint8_t start[3];
    uint8_t stop[3];
    uint8_t direction;  // protocol 1
    int first, second;  // diagonals: the two movements, in order (0: none)
};

constexpr Row kRows[] = {
    {kPtzLeft, {0x18, 0x01, 0}, {0x13, 0, 0}, 0x02, 0, 0},
    {kPtzRight, {0x18, 0x00, 0}, {0x13, 0, 0}, 0x01, 0, 0},
    {kPtzUp, {0x18, 0x02, 0}, {0x14, 0, 0}, 0x04, 0, 0},
    {kPtzDown, {0x18, 0x03, 0}, {0x14, 0, 0}, 0x08, 0, 0},
    {kPtzUpLeft, {}, {}, 0x06, kPtzUp, kPtzLeft},
    {kPtzDownLeft, {}, {}, 0x0A, kPtzDown, kPtzLeft},
    {kPtzUpRight, {}, {}, 0x05, kPtzUp, kPtzRight},
    {kPtzDownRight, {}, {}, 0x09, kPtzDown, kPtzRight},
    {kPtzLensFirst, {0x24, 0x01, 0}, {0x24, 0x04, 0}, 0x10, 0, 0},
    {kPtzLensSecond, {0x24, 0x00, 0}, {0x24, 0x04, 0}, 0x20, 0, 0},
    {kPtzCentre, {0x26, 0x00, 0}, {0x26, 0x01, 0}, 0x00, 0, 0},
};

// Linear search; returns nullptr for a code that is not in the table.
const Row* Find(int code) {
    for (const Row& r : kRows)
        if (r.code == code) return &r;
    return nullptr;
}

PtzStep Wait(int ms) {
    PtzStep s;
    s.waitMs = ms;
    return s;
}

// The third command byte is the speed index for movements, or the table's own third byte
// otherwise.
PtzStep Protocol0Frame(const uint8_t (&b)[3], int speedByte) {
    PtzStep s;
    const uint8_t third = static_cast<uint8_t>(speedByte);
    s.bytes = {0x06, 0xF1, b[0], b[1], third, static_cast<uint8_t>(b[0] ^ b[1] ^ third ^ 0xF7)};
    s.size = 6;
    return s;
}

// One movement of protocol 0: start, a pause that grows with the speed, stop, a short rest.
// Moving right waits once more first, as the heads expect.
void AppendMovement(std::vector<PtzStep>& out, const Row& r, int speed) {
    // Speed 0 gives 100 ms and speed 8 gives 900 ms.
    const int pause = 100 * speed + 100;
    if (r.code == kPtzRight) out.push_back(Wait(pause));
    // The lens and centre frames carry no speed.
    const bool moves = r.start[0] == 0x18;
    out.push_back(Protocol0Frame(r.start, moves ? speed : r.start[2]));
    out.push_back(Wait(pause));
    out.push_back(Protocol0Frame(r.stop, r.stop[2]));
    out.push_back(Wait(10));
}

}  // namespace

std::vector<PtzStep> PtzSequence(int protocol, int code, int speed) {
    const Row* row = Find(code);
    if (!row || (protocol != 0 && protocol != 1)) return {};
    // A speed of 12 becomes 8, and -3 becomes 0.
    speed = std::clamp(speed, 0, kPtzMaxSpeed);
    std::vector<PtzStep> out;
    if (protocol == 1) {
        PtzStep s;
        // Speed 0 gives 128 and speed 8 gives (72 + 128) % 256 = 200; the centre command uses its
        // fixed byte whatever the speed.
        const uint8_t speedByte = code == kPtzCentre ? 0xC7 : static_cast<uint8_t>((9 * speed + 128) % 256);
        s.bytes = {0x01, row->direction, speedByte, 0, 0, 0};
        // Only the first three of the six array bytes are written.
        s.size = 3;
        out.push_back(s);
        return out;
    }
    if (row->first == 0) {
        AppendMovement(out, *row, speed);
        return out;
    }
    // The rows named by diagonals exist in kRows, so Find does not return null here. Up-right at
    // speed 8 waits 900 + 10, then 900 between the two movements, then 900 + 900 + 10 for the
    // right movement, 3620 ms in all.
    AppendMovement(out, *Find(row->first), speed);
    out.push_back(Wait(100 * speed + 100));
    AppendMovement(out, *Find(row->second), speed);
    return out;
}
