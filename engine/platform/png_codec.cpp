/*
 * Encodes and decodes PNG pictures in memory through libpng. EncodePng does a whole picture in one
 * call, PngEncoder spreads the same work over Step calls, and DecodePng checks signature, header
 * and size before it allocates pixels. A libpng error jumps from OnPngError back into the Run*
 * helper in progress, which returns false; the caller then frees the libpng state and reports the
 * text left in ErrorSink. Images are stored bottom row first and PNG files top row first, so each
 * path flips the rows.
 */
#include "engine/platform/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "engine/core/log.h"

namespace eng {
namespace {

// libpng reports errors through a callback that must not return; we copy the message and longjmp back
// to the setjmp in the Run* helpers below. Those helpers hold no C++ objects of their own, so the jump
// skips no destructor; every buffer they fill is owned by the caller and cleaned up normally.
struct ErrorSink {
  // Starts zeroed, and OnPngError copies at most 255 characters, so the last byte stays zero and
  // the text is terminated even when cut short.
  char message[256] = {};
};

void OnPngError(png_structp png, png_const_charp msg) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  if (sink) {
    std::strncpy(sink->message, msg ? msg : "unknown libpng error", sizeof(sink->message) - 1);
  }
  // The 1 becomes the return value of setjmp, which sends the helper down its "return false"
  // branch.
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // warnings (bad CRC in ancillary chunks etc.) are not failures

struct WriteState {
  std::vector<uint8_t>* out = nullptr;
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  try {
    state->out->insert(state->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory while encoding");
  }
}

// Needed although it does nothing: given no flush function, libpng uses its own, which would take
// the WriteState for a FILE.
void FlushNothing(png_structp) {}

struct ReadState {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // The offset never passes size, so the subtraction cannot wrap, while offset + length could
  // overflow. png_error does not return, so the copy runs only when enough bytes remain.
  if (length > state->size - state->offset) png_error(png, "unexpected end of data");
  std::memcpy(out, state->data + state->offset, length);
  state->offset += length;
}

// Runs the whole encode under libpng's error handling. Returns false after a libpng error.
bool RunEncode(png_structp png, png_infop info, const Image* image, const PngEncodeOptions* options,
               std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A negative level leaves libpng's default in place; anything above 9, zlib's highest, is
  // lowered to 9.
  if (options->level >= 0) png_set_compression_level(png, options->level > 9 ? 9 : options->level);
  // The up filter stores each byte as its difference from the byte above. Naming one filter spares
  // libpng from weighing several for each row.
  if (options->upFilter) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_rows(png, info, rows->data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// The steps of a banded encode, each under libpng's error handling (see RunEncode); false after an error.
bool RunEncodeBegin(png_structp png, png_infop info, const Image* image, const PngEncodeOptions* options) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (options->level >= 0) png_set_compression_level(png, options->level > 9 ? 9 : options->level);
  if (options->upFilter) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  return true;
}

// Writes PNG rows [from, to) (top-down) of the bottom-up image.
bool RunEncodeRows(png_structp png, const Image* image, int from, int to) {
  // Each step sets the jump target anew, because the one set by an earlier helper is dead once
  // that helper has returned.
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = from; y < to; ++y) {
    // For a height of 4, PNG row 0 is image row 3 and PNG row 3 is image row 0.
    png_write_row(png, reinterpret_cast<png_const_bytep>(&image->At(0, image->height - 1 - y)));
  }
  return true;
}

bool RunEncodeEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

// Reads the header and sets up transforms to RGBA8; returns false after a libpng error or an image
// that is too large. Fills *width / *height.
bool RunReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Set before the header is read, so that libpng itself turns down an oversized side as an error.
  png_set_user_limits(png, kPngMaxDimension, kPngMaxDimension);
  png_read_info(png, info);
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, width, height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  // The transforms from here to the filler bring each colour type to four 8-bit channels: palettes
  // and greys become RGB, a transparent colour becomes alpha, and 16-bit samples lose their low
  // byte.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no-op when the image already has alpha
  png_set_interlace_handling(png);
  // Makes libpng recompute the row size with the transforms applied; the check below relies on it.
  png_read_update_info(png, info);
  // Guards the pixel buffer: DecodePng gives libpng rows of exactly width * 4 bytes, and a wider
  // layout would write past them.
  if (png_get_rowbytes(png, info) != size_t(*width) * 4) png_error(png, "unsupported pixel layout");
  return true;
}

bool RunReadPixels(png_structp png, png_infop info, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads on to the end chunk, so a file cut off after its pixels fails too.
  png_read_end(png, info);
  return true;
}

}  // namespace

PngEncodeResult EncodePng(const Image& image, const PngEncodeOptions& options) {
  PngEncodeResult result;
  // The row pointers below assume width * height pixels, so a shorter buffer must be refused here.
  if (image.Empty() || image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    result.error = "cannot encode an empty or malformed image";
    return result;
  }
  ErrorSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    result.error = "libpng could not allocate its state";
    return result;
  }
  // PNG stores rows top-down; our images are bottom-up.
  std::vector<png_bytep> rows(size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    // libpng's row type is not const, but without transforms the encode only reads the pixels.
    rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<Rgba8*>(&image.At(0, image.height - 1 - y)));
  }
  result.bytes.reserve(size_t(image.width) * size_t(image.height));
  WriteState state{&result.bytes};
  png_set_write_fn(png, &state, WriteToVector, FlushNothing);
  const bool ok = RunEncode(png, info, &image, &options, &rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    result.bytes.clear();
    result.error = std::string("PNG encoding failed: ") + sink.message;
    return result;
  }
  result.ok = true;
  return result;
}

// Kept on the heap because libpng holds the addresses of sink and write, and write that of
// result.bytes, from one Step to the next; none of them may move while png lives. The shared
// pointer keeps the pixels alive for the same span.
struct PngEncoder::State {
  std::shared_ptr<const Image> image;
  PngEncodeOptions options;
  ErrorSink sink;
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngEncodeResult result;
  WriteState write;
  int nextRow = -1;  // -1 before the header is written
  bool done = false;

  // Drops the partial bytes and marks the encoder done, so further Step calls return at once. The
  // libpng state is left to the destructor.
  void Fail(const std::string& why) {
    result.bytes.clear();
    result.ok = false;
    result.error = why;
    done = true;
  }
};

PngEncoder::PngEncoder(std::shared_ptr<const Image> image, const PngEncodeOptions& options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.image = std::move(image);
  s.options = options;
  const Image* img = s.image.get();
  if (!img || img->Empty() || img->pixels.size() != size_t(img->width) * size_t(img->height)) {
    s.Fail("cannot encode an empty or malformed image");
    return;
  }
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.sink, OnPngError, OnPngWarning);
  s.info = s.png ? png_create_info_struct(s.png) : nullptr;
  if (!s.png || !s.info) {
    s.Fail("libpng could not allocate its state");
    return;
  }
  s.result.bytes.reserve(size_t(img->width) * size_t(img->height));
  s.write.out = &s.result.bytes;
  png_set_write_fn(s.png, &s.write, WriteToVector, FlushNothing);
}

PngEncoder::~PngEncoder() {
  if (state_->png) png_destroy_write_struct(&state_->png, &state_->info);
}

// Writes the next band of rows and returns true once there is nothing more to do, after a failure
// as well as a success; the result's ok tells them apart. The first call also writes the header,
// the last one the end of the file. With 10 rows, Step(4) reaches 4, 8 and 10, and the third call
// returns true.
bool PngEncoder::Step(int rows) {
  State& s = *state_;
  if (s.done) return true;
  if (s.nextRow < 0) {
    if (!RunEncodeBegin(s.png, s.info, s.image.get(), &s.options)) {
      s.Fail(std::string("PNG encoding failed: ") + s.sink.message);
      return true;
    }
    s.nextRow = 0;
  }
  // At least one row is written per call, so a zero or negative count still makes progress.
  const int to = std::min(s.image->height, s.nextRow + std::max(rows, 1));
  if (!RunEncodeRows(s.png, s.image.get(), s.nextRow, to)) {
    s.Fail(std::string("PNG encoding failed: ") + s.sink.message);
    return true;
  }
  s.nextRow = to;
  if (s.nextRow == s.image->height) {
    if (!RunEncodeEnd(s.png, s.info)) {
      s.Fail(std::string("PNG encoding failed: ") + s.sink.message);
      return true;
    }
    s.result.ok = true;
    s.done = true;
  }
  return s.done;
}

bool PngEncoder::done() const { return state_->done; }

// Hides the -1 that stands for an unwritten header. After a failure it still gives the rows
// finished before it.
int PngEncoder::rowsDone() const { return std::max(state_->nextRow, 0); }

// Moves the result out, so it is to be taken once. After a failure it carries the error and no
// bytes.
PngEncodeResult PngEncoder::TakeResult() {
  ENG_ASSERT(state_->done, "PngEncoder::TakeResult before the encoder is done; Step until done() is true");
  return std::move(state_->result);
}

PngDecodeResult DecodePng(const uint8_t* data, size_t size) {
  PngDecodeResult result;
  // The size is tested first because png_sig_cmp reads 8 bytes. They are only looked at: ReadState
  // starts at offset 0, and libpng reads the signature again itself.
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    result.error = "not a PNG file (bad signature)";
    return result;
  }
  ErrorSink sink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    result.error = "libpng could not allocate its state";
    return result;
  }
  ReadState state{data, size, 0};
  png_set_read_fn(png, &state, ReadFromMemory);

  png_uint_32 width = 0, height = 0;
  if (!RunReadHeader(png, info, &width, &height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    result.error = std::string("corrupt PNG header: ") + sink.message;
    return result;
  }
  // Two sides within the limit can still multiply to too many pixels. Checking here, before the
  // allocation, keeps a tiny file from claiming a huge buffer.
  if (width == 0 || height == 0 || size_t(width) * size_t(height) > kPngMaxPixels) {
    png_destroy_read_struct(&png, &info, nullptr);
    result.error = "PNG size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
    return result;
  }
  Image image;
  std::vector<png_bytep> rows;
  // Allocation happens here and not in a Run* helper, where a jump could skip destructors. The
  // catch is needed to free the libpng state, which no destructor owns.
  try {
    image = Image(int(width), int(height));
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    result.error = "out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " PNG";
    return result;
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    // Points PNG row 0 at the last image row, so libpng writes straight into the bottom-up image
    // and no flip is needed afterwards.
    rows[y] = reinterpret_cast<png_bytep>(&image.At(0, int(height - 1 - y)));
  }
  const bool ok = RunReadPixels(png, info, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  // A picture that fails partway is dropped whole; result.image is set only on success.
  if (!ok) {
    result.error = std::string("corrupt PNG data: ") + sink.message;
    return result;
  }
  result.ok = true;
  result.image = std::move(image);
  return result;
}

}  // namespace eng
