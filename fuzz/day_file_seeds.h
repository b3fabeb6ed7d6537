#pragma once
// Day files as the fuzz targets that read recordings take them: a 32-bit little-endian
// length L, L bytes of the data file, then its index file. Made with our own codecs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/frame_seeds.h"
#include "fuzz/seed_writer.h"

// A QD20 file, the same without its index, one with a damaged middle record, and a QD10 file
// of two pictures of two sizes.
std::vector<FuzzSeed> DayFileSeeds();

// A batch of QD20 records of `frames` with batch-relative next offsets, as the recorder hands
// them over; their times are seconds `first`, `first` + 1 ... of one day.
FuzzSeed Qd20Batch(const std::vector<CodedFrame>& frames, int first);

// Writes an input of that form to the day file "20040906(CH1).QDR" of the scratch folder and
// its index (none when the input ends with the data file) and returns the day file's path;
// empty when the input is too short to hold the length.
std::string WriteDayFileInput(const uint8_t* bytes, size_t size);
