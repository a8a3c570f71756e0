#pragma once
// How the image readers and writers take libpng's and libjpeg's errors: silently, by a
// long jump back to the call that set up the codec, which then returns false. Not part
// of the engine's interface.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace tessera {
namespace imagecodec {

inline void pngSilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void pngSilentWarning(png_structp, png_const_charp) {}

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

inline void jpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1); }
inline void jpegSilentMessage(j_common_ptr) {}

} // namespace imagecodec
} // namespace tessera
