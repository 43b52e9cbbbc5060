#include "lighting/image/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace ka {

namespace {

// libjpeg reports errors through a function that must not return: it jumps back to the decoding's
// start, where only plain C data lives.
struct ErrorJump
{
    jpeg_error_mgr manager; // first, so the library's pointer is this record's
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void DropMessage(j_common_ptr) {}

// The library's own place for a limit on scans: its progress monitor, which it calls as it reads
// each scan's rows.
struct ScanLimit
{
    jpeg_progress_mgr manager; // first, as above
    int scans;
};

void CheckScan(j_common_ptr info)
{
    const auto* limit = reinterpret_cast<const ScanLimit*>(info->progress);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > limit->scans)
        JumpBack(info);
}

} // namespace

bool DecodeJpeg(const uchar* data, qint64 size, const ImageFileChecks::JpegFrame& frame, JpegRows& rows)
{
    if (!data || size <= 0 || frame.width < 1 || frame.height < 1)
        return false;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.output_message = DropMessage;
    ScanLimit limit;
    std::memset(&limit, 0, sizeof limit);
    limit.manager.progress_monitor = CheckScan;
    limit.scans = frame.scans;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &limit.manager;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width != JDIMENSION(frame.width) || info.image_height != JDIMENSION(frame.height))
        JumpBack(reinterpret_cast<j_common_ptr>(&info));
    // Four components of 8 x 8 blocks at two bytes a coefficient, the whole picture buffered (as
    // a progressive or multi-scan file is): 8 bytes a pixel, and row buffers and tables besides.
    info.mem->max_memory_to_use = long(qint64(frame.width) * frame.height * 8 + (qint64(16) << 20));
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // As FreeImage's default reading decoded them (the fast transform, plain upsampling): the
    // pixels of every file read before are the same.
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const int channels = info.output_components;
    if ((channels != 3 && channels != 4) || !rows.Start(width, height))
        JumpBack(reinterpret_cast<j_common_ptr>(&info));
    // Both rows come from the library's pool, freed with it on every way out.
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                JDIMENSION(width * channels), 1);
    JSAMPARRAY rgb = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               JDIMENSION(width * 3), 1);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        if (jpeg_read_scanlines(&info, line, 1) != 1)
            JumpBack(reinterpret_cast<j_common_ptr>(&info));
        if (channels == 3) {
            rows.Row(y, line[0]);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const JSAMPLE* in = line[0] + 4 * x;
            const unsigned black = in[3];
            for (int c = 0; c < 3; ++c)
                rgb[0][3 * x + c] = JSAMPLE(black * in[c] / 255);
        }
        rows.Row(y, rgb[0]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace ka
