#include "lib/codec/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "lib/codec/jpeg_std_tables.h"

namespace {

// Rows handed to libjpeg per call; enough for a whole MCU row of 4:2:0 data.
constexpr int kRowBatch = 16;

// The error manager of one operation. libjpeg must not be returned into after a fatal
// error, so the error exit jumps back to the operation; warnings are only counted.
struct OperationErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warnings;
};

[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<OperationErrors*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) ++reinterpret_cast<OperationErrors*>(cinfo->err)->warnings;
}

void OutputNothing(j_common_ptr) {}

void FormatNothing(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

void InitErrors(OperationErrors& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnFatalError;
    errors.pub.emit_message = OnMessage;
    errors.pub.output_message = OutputNothing;
    errors.pub.format_message = FormatNothing;
    errors.warnings = 0;
}

// Runs `body` with the operation's jump target set. Nothing with a destructor may live in
// the frames that a jump skips (body and the library), and the only state that must survive
// a jump lives in libjpeg's objects or the error record, never in registers.
template <typename Body>
bool RunGuarded(OperationErrors& errors, Body& body) {
    if (setjmp(errors.jump) != 0) return false;
    return body();
}

// Output straight into the caller's buffer. When the buffer is full libjpeg asks for room
// even if nothing more is coming, so a small spill area tells an exact fit from an overflow.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    uint8_t* buffer;
    size_t capacity;
    bool spilled;
    JOCTET spill[16];
};

void DestinationInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
    dest->spilled = false;
}

boolean DestinationFull(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (dest->spilled) ERREXIT(cinfo, JERR_BUFFER_SIZE);
    dest->spilled = true;
    dest->pub.next_output_byte = dest->spill;
    dest->pub.free_in_buffer = sizeof dest->spill;
    return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (dest->spilled && dest->pub.free_in_buffer != sizeof dest->spill) ERREXIT(cinfo, JERR_BUFFER_SIZE);
}

size_t DestinationBytes(const MemoryDestination& dest) {
    return dest.spilled ? dest.capacity : dest.capacity - dest.pub.free_in_buffer;
}

// Input straight from the caller's data; libjpeg never reads past `dataLength`.
void SourceInit(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
    // Out of data: end the stream with the customary fake end-of-image marker. The warning
    // fails the operation when rows were still expected.
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    const size_t skip = std::min(static_cast<size_t>(count), cinfo->src->bytes_in_buffer);
    cinfo->src->next_input_byte += skip;
    cinfo->src->bytes_in_buffer -= skip;
}

void SourceTerm(j_decompress_ptr) {}

// Components per pixel for a colour space, or 0 when the colour space is not one we use.
int ComponentsOf(int colorSpace) {
    if (colorSpace == JCS_RGB || colorSpace == JCS_YCbCr || colorSpace == JCS_EXT_BGR) return 3;
    if (colorSpace >= JCS_UNKNOWN && colorSpace <= JCS_YCCK) return 1;
    return 0;
}

bool ValidPicture(int width, int height) {
    return width > 0 && height > 0 && width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION;
}

void InstallQuantTable(j_decompress_ptr cinfo, int slot, const uint8_t* base, int quality) {
    JQUANT_TBL*& table = cinfo->quant_tbl_ptrs[slot];
    if (table == nullptr) table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
    // The same few qualities come frame after frame: each slot's last scaling is kept.
    struct Scaled {
        const uint8_t* base = nullptr;
        int quality = 0;
        uint16_t values[64];
    };
    thread_local Scaled scaled[2];
    Scaled& last = scaled[slot & 1];
    if (last.base != base || last.quality != quality) {
        jpeg_std::ScaleQuantTable(base, quality, last.values);
        last.base = base;
        last.quality = quality;
    }
    static_assert(sizeof table->quantval == sizeof last.values);
    std::memcpy(table->quantval, last.values, sizeof last.values);
    table->sent_table = FALSE;
}

void InstallHuffmanTable(j_decompress_ptr cinfo, JHUFF_TBL*& table, const jpeg_std::HuffmanSpec& spec) {
    if (table == nullptr) table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
    std::memcpy(table->bits, spec.bits, sizeof table->bits);
    std::memset(table->huffval, 0, sizeof table->huffval);
    std::memcpy(table->huffval, spec.values, static_cast<size_t>(spec.valueCount));
    table->sent_table = FALSE;
}

// The tables the stream leaves out; a stream that carries its own replaces them.
void InstallStandardTables(j_decompress_ptr cinfo, int quality) {
    InstallHuffmanTable(cinfo, cinfo->dc_huff_tbl_ptrs[0], jpeg_std::kDcLuminance);
    InstallHuffmanTable(cinfo, cinfo->ac_huff_tbl_ptrs[0], jpeg_std::kAcLuminance);
    InstallHuffmanTable(cinfo, cinfo->dc_huff_tbl_ptrs[1], jpeg_std::kDcChrominance);
    InstallHuffmanTable(cinfo, cinfo->ac_huff_tbl_ptrs[1], jpeg_std::kAcChrominance);
    InstallQuantTable(cinfo, 0, jpeg_std::kLuminanceQuant, quality);
    InstallQuantTable(cinfo, 1, jpeg_std::kChrominanceQuant, quality);
}

// One compressor per thread, made on the thread's first compression and kept: setting up
// and tearing down libjpeg's object and its memory pools for every frame cost as much as
// coding a small delta frame. Each operation still sets every parameter afresh, so what it
// writes does not depend on the operations before it; a failed one is aborted, which leaves
// the object ready for the next.
struct KeptCompressor {
    OperationErrors errors;
    jpeg_compress_struct cinfo{};
    MemoryDestination dest{};
    bool made = false;

    KeptCompressor() {
        InitErrors(errors);
        cinfo.err = &errors.pub;
        dest.pub.init_destination = DestinationInit;
        dest.pub.empty_output_buffer = DestinationFull;
        dest.pub.term_destination = DestinationTerm;
    }
    ~KeptCompressor() {
        if (made) jpeg_destroy_compress(&cinfo);
    }
    KeptCompressor(const KeptCompressor&) = delete;
    KeptCompressor& operator=(const KeptCompressor&) = delete;
};

KeptCompressor& ThreadCompressor() {
    thread_local KeptCompressor compressor;
    return compressor;
}

// One decompressor per thread as well. libjpeg keeps the tables of one stream for the next
// (abbreviated streams rely on it): each operation installs the standard tables into slots 0
// and 1 afresh, and a stream that defined tables in any other slot ends the kept object, so
// every operation decodes exactly as a fresh decompressor would.
struct KeptDecompressor {
    OperationErrors errors;
    jpeg_decompress_struct cinfo{};
    jpeg_source_mgr source{};
    bool made = false;

    KeptDecompressor() {
        InitErrors(errors);
        cinfo.err = &errors.pub;
        source.init_source = SourceInit;
        source.fill_input_buffer = SourceFill;
        source.skip_input_data = SourceSkip;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = SourceTerm;
    }
    ~KeptDecompressor() { End(); }
    KeptDecompressor(const KeptDecompressor&) = delete;
    KeptDecompressor& operator=(const KeptDecompressor&) = delete;

    void End() {
        if (made) jpeg_destroy_decompress(&cinfo);
        made = false;
    }
    // Whether a stream left tables where the standard ones are not installed.
    bool HoldsOtherTables() const {
        for (int slot = 2; slot < NUM_QUANT_TBLS; ++slot)
            if (cinfo.quant_tbl_ptrs[slot] != nullptr) return true;
        for (int slot = 2; slot < NUM_HUFF_TBLS; ++slot)
            if (cinfo.dc_huff_tbl_ptrs[slot] != nullptr || cinfo.ac_huff_tbl_ptrs[slot] != nullptr) return true;
        return false;
    }
};

KeptDecompressor& ThreadDecompressor() {
    thread_local KeptDecompressor decompressor;
    return decompressor;
}

}  // namespace

static_assert(CJpegCodec::kBgrColorSpace == JCS_EXT_BGR);

bool CJpegCodec::Compress(int width, int height, int quality, const uint8_t* rows, uint8_t* output,
                          int outputCapacity, int* bytesProduced, int colorSpace) const {
    return CompressRows(width, height, quality, rows, static_cast<long>(width) * ComponentsOf(colorSpace), output,
                        outputCapacity, bytesProduced, colorSpace);
}

bool CJpegCodec::CompressRows(int width, int height, int quality, const uint8_t* rows, long rowStride,
                              uint8_t* output, int outputCapacity, int* bytesProduced, int colorSpace) const {
    if (bytesProduced != nullptr) *bytesProduced = 0;
    const int components = ComponentsOf(colorSpace);
    if (components == 0 || !ValidPicture(width, height) || rows == nullptr || output == nullptr ||
        outputCapacity <= 0) {
        return false;
    }

    KeptCompressor& kept = ThreadCompressor();
    OperationErrors& errors = kept.errors;
    jpeg_compress_struct& cinfo = kept.cinfo;
    MemoryDestination& dest = kept.dest;
    errors.warnings = 0;
    dest.buffer = output;
    dest.capacity = static_cast<size_t>(outputCapacity);
    dest.spilled = false;

    auto body = [&]() -> bool {
        if (!kept.made) {
            jpeg_create_compress(&cinfo);
            kept.made = true;
        }
        cinfo.dest = &dest.pub;
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        cinfo.in_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
        cinfo.input_components = components;
        jpeg_set_defaults(&cinfo);
        cinfo.dct_method = JDCT_IFAST;
        cinfo.write_JFIF_header = FALSE;
        cinfo.write_Adobe_marker = FALSE;
        jpeg_set_quality(&cinfo, quality, TRUE);
        // Only start of image, frame header, scan header, data and end of image go out.
        jpeg_suppress_tables(&cinfo, TRUE);
        jpeg_start_compress(&cinfo, FALSE);
        JSAMPROW batch[kRowBatch];
        while (cinfo.next_scanline < cinfo.image_height) {
            const JDIMENSION first = cinfo.next_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, cinfo.image_height - first);
            for (JDIMENSION i = 0; i < count; ++i) {
                // libjpeg reads its input rows only; its row type is simply not const.
                batch[i] = const_cast<JSAMPROW>(rows + static_cast<long>(first + i) * rowStride);
            }
            jpeg_write_scanlines(&cinfo, batch, count);
        }
        jpeg_finish_compress(&cinfo);
        return errors.warnings == 0;
    };
    const bool ok = RunGuarded(errors, body);
    // A failed operation is ended here, so the kept object starts the next one afresh.
    if (!ok && kept.made) jpeg_abort_compress(&cinfo);
    if (ok && bytesProduced != nullptr) *bytesProduced = static_cast<int>(DestinationBytes(dest));
    return ok;
}

bool CJpegCodec::Decompress(int width, int height, int quality, const uint8_t* data, int dataLength,
                            uint8_t* output, int outputCapacity, int* bytesProduced, int colorSpace) const {
    if (bytesProduced != nullptr) *bytesProduced = 0;
    const int components = ComponentsOf(colorSpace);
    if (components == 0 || !ValidPicture(width, height) || data == nullptr || dataLength <= 0 ||
        output == nullptr || outputCapacity <= 0) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * components;
    if (rowBytes * static_cast<size_t>(height) > static_cast<size_t>(outputCapacity)) return false;

    KeptDecompressor& kept = ThreadDecompressor();
    OperationErrors& errors = kept.errors;
    jpeg_decompress_struct& cinfo = kept.cinfo;
    errors.warnings = 0;
    kept.source.next_input_byte = data;
    kept.source.bytes_in_buffer = static_cast<size_t>(dataLength);

    auto body = [&]() -> bool {
        if (!kept.made) {
            jpeg_create_decompress(&cinfo);
            kept.made = true;
        }
        cinfo.src = &kept.source;
        cinfo.output_scanline = 0;  // rows of this operation only, should it fail early
        InstallStandardTables(&cinfo, quality);
        if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
        if (cinfo.image_width != static_cast<JDIMENSION>(width) ||
            cinfo.image_height != static_cast<JDIMENSION>(height) || cinfo.num_components != components) {
            return false;
        }
        cinfo.out_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
        cinfo.dct_method = JDCT_IFAST;
        // Warnings from here on mean damaged data; those about the header's markers do not.
        errors.warnings = 0;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_width != static_cast<JDIMENSION>(width) ||
            cinfo.output_height != static_cast<JDIMENSION>(height) || cinfo.output_components != components) {
            return false;
        }
        JSAMPROW batch[kRowBatch];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, cinfo.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) batch[i] = output + (first + i) * rowBytes;
            if (jpeg_read_scanlines(&cinfo, batch, count) == 0 || errors.warnings != 0) return false;
        }
        jpeg_finish_decompress(&cinfo);
        return errors.warnings == 0;
    };
    const bool ok = RunGuarded(errors, body);
    // libjpeg's own row count survives a jump, unlike a local counter.
    const size_t produced = kept.made ? static_cast<size_t>(cinfo.output_scanline) * rowBytes : 0;
    // An operation that did not finish is ended here, so the kept object starts the next one
    // afresh; one whose stream brought tables of other slots, or arithmetic coding and its
    // conditioning values, is not kept.
    if (kept.made && !ok) jpeg_abort_decompress(&cinfo);
    if (kept.made && (kept.HoldsOtherTables() || cinfo.arith_code)) kept.End();
    if (bytesProduced != nullptr) *bytesProduced = static_cast<int>(produced);
    return ok;
}
