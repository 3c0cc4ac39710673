// The .Call routines of SigMF recordings, over the codec of
// core/sample_formats.h and the checked output of core/checked_files.h: a
// data file's samples read into R's numbers and written from them
// (read_sigmf(), write_sigmf()), a block at a time with a check for an
// interrupt between blocks, what a path names before it is opened, and
// files written with every step checked. Every allocation and every call
// into R runs under the unwind protection (r_safe.h), so that an error or
// an interrupt closes the files and frees the buffers on its way out.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "call_routines.h"
#include "core/checked_files.h"
#include "core/codes.h"
#include "core/sample_formats.h"
#include "r_safe.h"

namespace {

// A file name as R's file functions take it: translated to the native
// encoding, "~" expanded.
std::string native_path(SEXP path, R_xlen_t i) {
  return R_ExpandFileName(Rf_translateChar(STRING_ELT(path, i)));
}

// What `path` names, by stat() (Windows: _stat64, whose sizes do not
// overflow on files above 2 GB).
int file_kind(const std::string& path) {
  using namespace tolmaven::core;
#ifdef _WIN32
  struct _stat64 st;
  if (_stat64(path.c_str(), &st) != 0) return kNoFile;
  const unsigned type = st.st_mode & _S_IFMT;
  return type == _S_IFREG ? kRegularFile : type == _S_IFDIR ? kFolder : kSpecialFile;
#else
  struct stat st;
  // A size beyond what this build's stat() holds is a regular file's.
  if (stat(path.c_str(), &st) != 0) return errno == EOVERFLOW ? kRegularFile : kNoFile;
  if (S_ISREG(st.st_mode)) return kRegularFile;
  if (S_ISDIR(st.st_mode)) return kFolder;
  return kSpecialFile;
#endif
}

using tolmaven::samples::Layout;

// Samples a block holds, of about a quarter of a million values (2 MB of
// doubles) whatever the channels: between two blocks R may act on an
// interrupt, and a write that the system holds back while the disk
// catches up is short.
std::size_t block_samples(const Layout& l) {
  return std::max<std::size_t>(1, (std::size_t(1) << 18) / (l.channels * l.parts));
}

}  // namespace

// Samples start .. start + count - 1 of the data file `path` of `layout`
// as a double vector, or a complex one, channel after channel (a matrix's
// columns), read and decoded a block at a time. Where the file ends
// first, list(the number of samples it held from start on) instead.
extern "C" SEXP tolmaven_read_samples(SEXP path, SEXP layout, SEXP start, SEXP count) {
  BEGIN_RCPP
  const Layout l = tolmaven::samples::layout_of(REAL(layout));
  const std::size_t n = static_cast<std::size_t>(Rf_asReal(count));
  const std::size_t ch = l.channels, parts = l.parts;
  Rcpp::Shield<SEXP> out(tolmaven::allocated(parts == 2 ? CPLXSXP : REALSXP,
                                             static_cast<R_xlen_t>(n * ch)));
  double* y = parts == 2 ? reinterpret_cast<double*>(COMPLEX(out)) : REAL(out);
  std::ifstream in(native_path(path, 0), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(Rf_asReal(start) * l.sample_bytes()));
  const std::size_t block = std::min(n, block_samples(l));
  std::vector<unsigned char> bytes(block * l.sample_bytes());
  std::vector<double> values(ch > 1 ? block * ch * parts : 0);
  for (std::size_t first = 0; first < n; first += block) {
    if (first > 0) tolmaven::check_interrupt();
    const std::size_t m = std::min(block, n - first);
    in.read(reinterpret_cast<char*>(bytes.data()),
            static_cast<std::streamsize>(m * l.sample_bytes()));
    const std::size_t got = static_cast<std::size_t>(in.gcount()) / l.sample_bytes();
    if (got < m) {
      const double held = static_cast<double>(first + got);
      return Rcpp::unwindProtect([&] {
        SEXP report = PROTECT(Rf_allocVector(VECSXP, 1));
        SET_VECTOR_ELT(report, 0, Rf_ScalarReal(held));
        UNPROTECT(1);
        return report;
      });
    }
    if (ch == 1) {
      tolmaven::samples::decode(l.format, bytes.data(), m, 1, parts, y + first * parts);
      continue;
    }
    // Decoded channel after channel, each into its column.
    tolmaven::samples::decode(l.format, bytes.data(), m, ch, parts, values.data());
    for (std::size_t c = 0; c < ch; ++c) {
      std::copy(values.data() + c * m * parts, values.data() + (c + 1) * m * parts,
                y + (c * n + first) * parts);
    }
  }
  return out;
  END_RCPP
}

// Writes the samples of x (a double or complex vector, or a matrix of one
// column per channel) as `layout` stores them to the new file `path`, a
// block at a time, every write, flush and close checked. NULL when done;
// for a value that the type cannot hold, c(its index in x from 1, 1 for
// the imaginary part, the core::SampleProblem) instead; where the file
// fails, the system's reason.
extern "C" SEXP tolmaven_write_samples(SEXP path, SEXP x, SEXP layout) {
  BEGIN_RCPP
  const Layout l = tolmaven::samples::layout_of(REAL(layout));
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const std::size_t ch = l.channels, parts = l.parts, x_parts = x_complex ? 2 : 1;
  const std::size_t n = static_cast<std::size_t>(Rf_isMatrix(x) ? Rf_nrows(x) : Rf_xlength(x));
  SEXP values = tolmaven::materialized(x);
  const double* v = x_complex ? reinterpret_cast<const double*>(COMPLEX(values))
                              : REAL(values);
  tolmaven::files::CheckedOutput file(native_path(path, 0), false);
  const std::size_t block = std::max<std::size_t>(1, std::min(n, block_samples(l)));
  std::vector<unsigned char> bytes(block * l.sample_bytes());
  std::vector<double> gathered(ch > 1 ? block * ch * x_parts : 0);
  for (std::size_t first = 0; first < n && file.ok(); first += block) {
    if (first > 0) tolmaven::check_interrupt();
    const std::size_t m = std::min(block, n - first);
    const double* from = v + first * x_parts;
    if (ch > 1) {
      // The block's rows, channel after channel, as encode() takes them.
      for (std::size_t c = 0; c < ch; ++c) {
        std::copy(v + (c * n + first) * x_parts, v + (c * n + first + m) * x_parts,
                  gathered.data() + c * m * x_parts);
      }
      from = gathered.data();
    }
    tolmaven::samples::Misfit misfit;
    const std::size_t bad = tolmaven::samples::encode(l.format, from, x_complex, m, ch,
                                                      parts, bytes.data(), misfit);
    if (bad < m * ch) {
      const std::size_t c = bad / m, i = bad % m;
      Rcpp::NumericVector where = tolmaven::unfilled(3);
      where[0] = static_cast<double>(c * n + first + i + 1);
      where[1] = static_cast<double>(misfit.part);
      where[2] = misfit.problem;
      return where;
    }
    file.write(bytes.data(), m * l.sample_bytes());
  }
  file.close();
  if (file.ok()) return R_NilValue;
  const std::string reason = file.reason();
  return Rcpp::unwindProtect([&] { return Rf_mkString(reason.c_str()); });
  END_RCPP
}

// What each of the file names `paths` names, as core::FileKind codes,
// looked at without opening it (a FIFO's opening blocks until a writer
// comes); a symbolic link is followed.
extern "C" SEXP tolmaven_file_kinds(SEXP paths) {
  BEGIN_RCPP
  const R_xlen_t n = Rf_xlength(paths);
  Rcpp::Shield<SEXP> kinds(tolmaven::allocated(INTSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) INTEGER(kinds)[i] = file_kind(native_path(paths, i));
  return kinds;
  END_RCPP
}

// Writes the raw vector `bytes` to a new file `path`, or where `bytes` is
// NULL makes it a file of `size` zero bytes, every step checked. NULL when
// done, else the reason in the system's words.
extern "C" SEXP tolmaven_write_file(SEXP path, SEXP bytes, SEXP size) {
  BEGIN_RCPP
  const std::string name = native_path(path, 0);
  const std::string reason =
      bytes == R_NilValue
          ? tolmaven::files::make_file(name, static_cast<std::uint64_t>(Rf_asReal(size)))
          : tolmaven::files::write_file(name, RAW(tolmaven::materialized(bytes)),
                                        static_cast<std::size_t>(Rf_xlength(bytes)));
  if (reason.empty()) return R_NilValue;
  return Rcpp::unwindProtect([&] { return Rf_mkString(reason.c_str()); });
  END_RCPP
}
