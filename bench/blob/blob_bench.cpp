// Cost of the bounded blob reader and writer against the four plain functions they
// replace, on a camera-like settings blob. The baseline is the plain functions; the
// ratio bounded/plain of each pair is printed after the table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/persistence/blob.h"

namespace {

// A camera's settings: mostly ints, a name and a few paths and addresses.
constexpr int kInts = 40;
// Each string is written and read with this same key on both the plain and the bounded side, so
// every pair handles the same bytes.
constexpr int kKey = 0x5A;
// Four texts of different lengths, each shorter than kMaxText, mixed into the run of ints as in a
// settings blob.
const std::vector<std::string> kTexts = {"Camera 1", "D:\\Record\\Camera1",
                                         "alarm@example.invalid", "Front door, ground floor"};
// One buffer size for every run; the bounded writer and reader get it as their limit, while the
// plain functions get only a start pointer.
constexpr size_t kCapacity = 1024;
// Text buffers hold kMaxText + 1 = 256 chars, room for the longest text allowed and its
// terminator.
constexpr size_t kMaxText = 255;

// Each plain call returns the bytes it wrote, and adding that to off puts the next field right
// after it. The layout is 20 ints (0, 7, ..., 133), the four texts, then 20 ints (-20 to -39), and
// every reader walks the same order.
void WritePlain(uint8_t* buf) {
    int off = 0;
    for (int i = 0; i < kInts / 2; ++i) off += WriteBlobInt(buf + off, i * 7);
    for (const std::string& t : kTexts) off += WriteBlobString(buf + off, t.c_str(), kKey);
    for (int i = kInts / 2; i < kInts; ++i) off += WriteBlobInt(buf + off, -i);
}

// Built once before a read loop starts, so the timing covers reading only; bytes past the written
// fields stay zero.
std::vector<uint8_t> MakeBlob() {
    std::vector<uint8_t> buf(kCapacity);
    WritePlain(buf.data());
    return buf;
}

// The same buffer is rewritten each time; DoNotOptimize and ClobberMemory keep the stores from
// being dropped as unused.
void BM_WritePlain(benchmark::State& state) {
    std::vector<uint8_t> buf(kCapacity);
    for (auto _ : state) {
        WritePlain(buf.data());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}

// A new writer each iteration starts at the buffer's start with its full capacity.
void BM_WriteBounded(benchmark::State& state) {
    std::vector<uint8_t> buf(kCapacity);
    for (auto _ : state) {
        BlobWriter w(buf.data(), buf.size());
        for (int i = 0; i < kInts / 2; ++i) w.WriteInt(i * 7);
        for (const std::string& t : kTexts) w.WriteString(t, kKey);
        for (int i = kInts / 2; i < kInts; ++i) w.WriteInt(-i);
        // ok() is checked once after all the writes rather than after each one, so the timed path
        // has no per-field branch.
        if (!w.ok()) state.SkipWithError("writer failed");
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}

// off carries the read position from field to field, as in WritePlain.
void BM_ReadPlain(benchmark::State& state) {
    const std::vector<uint8_t> buf = MakeBlob();
    int values[kInts];
    char text[kMaxText + 1];
    for (auto _ : state) {
        int off = 0;
        for (int i = 0; i < kInts / 2; ++i) off += ReadBlobInt(buf.data() + off, &values[i]);
        for (size_t t = 0; t < kTexts.size(); ++t) {
            off += ReadBlobString(buf.data() + off, text, kKey);
            benchmark::DoNotOptimize(text);
        }
        for (int i = kInts / 2; i < kInts; ++i) off += ReadBlobInt(buf.data() + off, &values[i]);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(off);
    }
}

// ReadInt fills values[i] through a reference, and ok() is checked once at the end, as in
// BM_WriteBounded.
void BM_ReadBounded(benchmark::State& state) {
    const std::vector<uint8_t> buf = MakeBlob();
    int values[kInts];
    char text[kMaxText + 1];
    for (auto _ : state) {
        BlobReader r(buf.data(), buf.size());
        for (int i = 0; i < kInts / 2; ++i) r.ReadInt(values[i]);
        for (size_t t = 0; t < kTexts.size(); ++t) {
            // sizeof text is 256, the bound the reader keeps a text and its terminator within.
            r.ReadString(text, sizeof text, kKey);
            benchmark::DoNotOptimize(text);
        }
        for (int i = kInts / 2; i < kInts; ++i) r.ReadInt(values[i]);
        if (!r.ok()) state.SkipWithError("reader failed");
        benchmark::DoNotOptimize(values);
    }
}

BENCHMARK(BM_WritePlain);
BENCHMARK(BM_WriteBounded);
BENCHMARK(BM_ReadPlain);
BENCHMARK(BM_ReadBounded);

}  // namespace

int main(int argc, char** argv) {
    // Each entry is a printed label, then the bounded benchmark's registered name, then the plain
    // one it is divided by.
    return kova_bench::RunWithRatios(argc, argv, {{"write bounded/plain", "BM_WriteBounded", "BM_WritePlain"},
                                                  {"read bounded/plain", "BM_ReadBounded", "BM_ReadPlain"}});
}
