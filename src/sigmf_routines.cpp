// The .Call routines of SigMF recordings, over the codec of
// core/sample_formats.h and the checked output of core/checked_files.h: a
// data file's raw bytes into R's numbers and back (read_sigmf(),
// write_sigmf()), what a path names before it is opened, and files
// written with every step checked. Every allocation through R runs under
// the unwind protection (r_safe.h).
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <sys/stat.h>

#include <string>

#include "call_routines.h"
#include "core/checked_files.h"
#include "core/codes.h"
#include "core/sample_formats.h"
#include "r_safe.h"

namespace {

// The format of the layout fields kind, size, big, scale and rounds.
tolmaven::samples::Format format_of(SEXP kind, SEXP size, SEXP big, SEXP scale,
                                    bool rounds) {
  return tolmaven::samples::Format{Rf_asInteger(kind), Rf_asInteger(size),
                                   Rf_asLogical(big) == TRUE, Rf_asReal(scale), rounds};
}

// A file name as R's file functions take it: translated to the native
// encoding, "~" expanded.
std::string native_path(SEXP path, R_xlen_t i) {
  return R_ExpandFileName(Rf_translateChar(STRING_ELT(path, i)));
}

int file_kind(const std::string& path) {
  using namespace tolmaven::core;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return kNoFile;
  if (S_ISREG(st.st_mode)) return kRegularFile;
  if (S_ISDIR(st.st_mode)) return kFolder;
  return kSpecialFile;
}

}  // namespace

// The raw bytes of n samples of `channels` channels as a double vector, or
// a complex one where `complex`, channel after channel (a matrix's
// columns), divided by `scale`.
extern "C" SEXP tolmaven_decode_samples(SEXP bytes, SEXP kind, SEXP size,
                                        SEXP big, SEXP complex, SEXP channels,
                                        SEXP scale) {
  BEGIN_RCPP
  const tolmaven::samples::Format f = format_of(kind, size, big, scale, true);
  const R_xlen_t parts = Rf_asLogical(complex) == TRUE ? 2 : 1;
  const R_xlen_t ch = Rf_asInteger(channels);
  tolmaven::materialized(bytes);
  const R_xlen_t n = Rf_xlength(bytes) / (f.size * parts * ch);
  Rcpp::Shield<SEXP> out(tolmaven::allocated(parts == 2 ? CPLXSXP : REALSXP, n * ch));
  if (!tolmaven::samples::decode(f, RAW(bytes), n, ch, parts,
                                 parts == 2 ? reinterpret_cast<double*>(COMPLEX(out))
                                            : REAL(out))) {
    Rcpp::stop("samples: no such type");
  }
  return out;
  END_RCPP
}

// The samples of x (a double or complex vector, or a matrix of one column
// per channel) as raw bytes, complex parts written where `complex`, each
// value times `scale`, integer values rounded where `rounds`. For a value
// that the type cannot hold: c(its index in x from 1, 1 for the imaginary
// part, the core::SampleProblem) instead.
extern "C" SEXP tolmaven_encode_samples(SEXP x, SEXP kind, SEXP size, SEXP big,
                                        SEXP complex, SEXP scale, SEXP rounds) {
  BEGIN_RCPP
  const tolmaven::samples::Format f = format_of(kind, size, big, scale,
                                                      Rf_asLogical(rounds) == TRUE);
  const R_xlen_t parts = Rf_asLogical(complex) == TRUE ? 2 : 1;
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const R_xlen_t ch = Rf_isMatrix(x) ? Rf_ncols(x) : 1;
  const R_xlen_t n = Rf_isMatrix(x) ? Rf_nrows(x) : Rf_xlength(x);
  SEXP values = tolmaven::materialized(x);
  const double* v = x_complex ? reinterpret_cast<const double*>(COMPLEX(values))
                              : REAL(values);
  Rcpp::Shield<SEXP> out(tolmaven::allocated(RAWSXP, n * ch * parts * f.size));
  tolmaven::samples::Misfit misfit;
  const std::size_t bad = tolmaven::samples::encode(f, v, x_complex, n, ch, parts,
                                                    RAW(out), misfit);
  if (bad < static_cast<std::size_t>(n * ch)) {
    Rcpp::NumericVector where = tolmaven::unfilled(3);
    where[0] = static_cast<double>(bad + 1);
    where[1] = static_cast<double>(misfit.part);
    where[2] = misfit.problem;
    return where;
  }
  return out;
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
