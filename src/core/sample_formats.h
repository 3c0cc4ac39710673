// The samples of a SigMF data file to and from doubles: IEEE floats and
// two's-complement integers in either byte order, real or complex (I then
// Q), channels interleaved sample by sample in the file and one after the
// other in memory. A format may scale: the stored values are the samples
// times `scale`. Standard C++ only: no R. Nothing here allocates, throws
// or keeps state.
#ifndef TOLMAVEN_CORE_SAMPLE_FORMATS_H
#define TOLMAVEN_CORE_SAMPLE_FORMATS_H

#include <cstddef>
#include <cstdint>

namespace tolmaven {
namespace samples {

// How one stored value is read and written.
struct Format {
  int kind;  // 0 IEEE float, 1 signed integer, 2 unsigned integer
  int size;  // bytes
  bool big;  // big-endian
  // The stored value of a sample v is v * scale; a sample read is the
  // stored value / scale. 1 leaves both as they are.
  double scale = 1;
  // Integer types: whether v * scale is rounded to the nearest whole
  // number (halves to even), or must be whole already.
  bool rounds = true;

  // The stored bits of the sample v; 0, or where an integer type cannot
  // hold it, why not (a core::SampleProblem).
  int bits(double v, std::uint64_t& u) const;

  // The size bytes of u into b, in the file's byte order.
  void put(std::uint64_t u, unsigned char* b) const;
};

// The bytes b of n samples of ch channels, `parts` values each (2 where
// complex), into y: value p of channel c of sample i at
// y[(c * n + i) * parts + p]. false, with nothing written, for a float
// size other than 4 and 8 or an integer size other than 1, 2 and 4.
bool decode(const Format& f, const unsigned char* b, std::size_t n,
            std::size_t ch, std::size_t parts, double* y);

// A data file's sample type: the format of its values, the values of a
// sample (2 where complex) and the channels.
struct Layout {
  Format format;
  std::size_t parts;
  std::size_t channels;
  std::size_t sample_bytes() const {
    return static_cast<std::size_t>(format.size) * parts * channels;
  }
};

// The layout of the fields of core::LayoutField from d on, as R's layout
// vectors give them.
Layout layout_of(const double* d);

// Where encode() stopped: the part (0 or 1) of the first value that the
// type cannot hold, and why (a core::SampleProblem).
struct Misfit {
  std::size_t part = 0;
  int problem = 0;
};

// The reverse: v holds n samples of ch channels, channel after channel,
// as (re, im) pairs where v_complex (a real v writes 0 as the imaginary
// part when parts is 2). Returns n * ch, or the index (channel after
// channel) of the first sample with a value that the type cannot hold,
// `misfit` then saying which part and why.
std::size_t encode(const Format& f, const double* v, bool v_complex,
                   std::size_t n, std::size_t ch, std::size_t parts,
                   unsigned char* b, Misfit& misfit);

}  // namespace samples
}  // namespace tolmaven

#endif
