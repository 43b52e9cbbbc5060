#pragma once

#include "lighting/image/ImageFileChecks.h"

namespace ka::ImageFileChecks {

/// Whether a PSD or PSB file's composite picture is one the program opens (ka::ImageSizeAccepted)
/// that its bytes hold: its sections lie in the file, and the image data after them holds every
/// row of every channel the header states (the raw bytes, or run-coded rows whose byte counts fit
/// in the file and whose runs, read on as a decoder reads them, give every byte of each channel
/// before the file ends). A decoder takes memory for the whole picture first and reads a file cut
/// short as runs of zeros to its last pixel, seconds of work for a picture the file does not
/// hold. TooLarge for a picture larger than the program opens, Damaged otherwise.
Verdict PsdChannelsFit(const uchar* data, qint64 size);

} // namespace ka::ImageFileChecks
