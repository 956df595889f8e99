// Rendering and writing of the checksum files; see checksum_files.h.
#include "checksum/checksum_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <expected>

#include "base/ownership.h"
#include "base/parallel.h"
#include "base/path.h"
#include "checksum/digest.h"
#include "checksum/hash_engine.h"

namespace tessaly::checksum {

namespace {

// One line of a checksum file: the path text it prints and which file's digests go with it.
struct Line {
  std::string key;   // path relative to the artifact path
  std::size_t file;  // index into the artifact list
};

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes two lowercase hex digits per byte, high nibble first (0xa5 gives "a5"), and returns the
// position after them; the caller must have sized the buffer.
char* putHex(char* out, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    *out++ = kHexDigits[b >> 4];
    *out++ = kHexDigits[b & 15];
  }
  return out;
}

char* put(char* out, std::string_view s) { return std::copy(s.begin(), s.end(), out); }

// The hashed files keyed by relative path, in byte order of the keys, or the
// error of a path that cannot be made relative.
std::expected<std::vector<Line>, Error> sortedLines(const HashTable& table,
                                                    const std::vector<std::string>& files,
                                                    const std::string& dirPath,
                                                    const OutputLayout& layout, std::string* badPath) {
  std::vector<Line> lines;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (table.skipped(i)) continue;
    // In a single-file layout the artifact itself would get "." from relPath, so its key is its
    // own name instead.
    if (!layout.prefix.empty() && files[i] == dirPath) {
      lines.push_back({baseName(dirPath), i});
      continue;
    }
    auto rel = relPath(dirPath, files[i]);
    // The first path that cannot be made relative stops the listing and is reported through
    // badPath.
    if (!rel) {
      *badPath = files[i];
      return std::unexpected(rel.error());
    }
    lines.push_back({std::move(*rel), i});
  }
  // A stable sort keeps equal keys in file order, so the last entry of each run kept below is the
  // last such file in the list.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
  // A key met twice keeps its last file, as a lookup keyed by path would.
  std::vector<Line> unique;
  unique.reserve(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (k + 1 == lines.size() || lines[k + 1].key != lines[k].key) unique.push_back(std::move(lines[k]));
  return unique;
}

std::size_t gnuSize(const std::vector<Line>& lines, std::size_t digestBytes) {
  std::size_t n = 0;
  // Per line: two hex digits per digest byte, " *", the key and a newline; for SHA-256 and key
  // "a.txt" that is 64+2+5+1 = 72 bytes. It must match what renderGnu writes, since renderGnu
  // fills a buffer of exactly this size.
  for (const Line& l : lines) n += 2 * digestBytes + 2 + l.key.size() + 1;
  return n;
}

std::size_t bsdSize(const std::vector<Line>& lines, std::size_t digestBytes, std::size_t tagBytes) {
  std::size_t n = 0;
  // Tag, " (", key, ") = ", hex and newline; "SHA256" with "a.txt" gives 6+2+5+4+64+1 = 82 bytes,
  // matching renderBsd.
  for (const Line& l : lines) n += tagBytes + 2 + l.key.size() + 4 + 2 * digestBytes + 1;
  return n;
}

// GNU: HEX " *" PATH "\n".
void renderGnu(char* out, const std::vector<Line>& lines, const HashTable& table, std::size_t hi) {
  for (const Line& l : lines) {
    out = putHex(out, table.digest(l.file, hi));
    out = put(out, " *");
    out = put(out, l.key);
    *out++ = '\n';
  }
}

// BSD: TAG " (" PATH ") = " HEX "\n".
void renderBsd(char* out, const std::vector<Line>& lines, const HashTable& table, std::size_t hi,
               std::string_view tag) {
  for (const Line& l : lines) {
    out = put(out, tag);
    out = put(out, " (");
    out = put(out, l.key);
    out = put(out, ") = ");
    out = putHex(out, table.digest(l.file, hi));
    *out++ = '\n';
  }
}

}  // namespace

OutputLayout layoutFor(const std::string& dirPath) {
  struct stat st;
  // stat follows links, so a link to a regular file counts as a file; a path that cannot be
  // stat-ed is laid out as a directory. "/d/x.iso" gives {"/d", "x.iso."}.
  if (::stat(dirPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return {dirName(dirPath), baseName(dirPath) + "."};
  return {dirPath, ""};
}

std::pair<std::vector<std::string>, Error> hashFiles(const hashGenerators& hashers,
                                                     const std::vector<std::string>& files,
                                                     const std::string& dirPath,
                                                     const std::string& username,
                                                     const std::string& groupname,
                                                     std::uint32_t mode,
                                                     FileStates* hashed, ReadTap* tap) {
  // Ownership is resolved before any hashing, so a bad user or group returns with nothing read or
  // written.
  auto own = getChown(username, groupname, mode);
  if (!own) return {{}, own.error()};
  const OutputLayout layout = layoutFor(dirPath);
  const std::string bsdFile = joinPath(layout.dir, layout.prefix + "CHECKSUMS.combined.bsd");

  for (const hashGenerator& h : hashers)
    h.log->debug("hashGenerator.writeHashes: Starting %s hashing of %d files with dirPath '%s'.",
                 algoName(h.algo), files.size(), dirPath);
  // One pass over the files computes the digests of every generator, read back by file index and
  // generator index.
  const HashTable table = genAllHashes(hashers, files, tap);
  if (hashed) {
    hashed->reserve(hashed->size() + files.size());
    // Only files that were neither skipped nor failed get a state, replacing any earlier entry
    // under the same path.
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!table.skipped(i) && !table.fileError(i)) (*hashed)[files[i]] = table.state(i);
  }

  // What genHashes would give every generator: the multi-error of the files
  // that failed, or the results keyed by relative path.
  MultiError fileErrs;
  // A single failed file sets hashErr, and then no generator writes its own files.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!table.skipped(i)) fileErrs.add(table.fileError(i));
  Error hashErr = fileErrs.err();
  std::vector<Line> lines;
  std::string badPath;
  if (!hashErr) {
    auto sorted = sortedLines(table, files, dirPath, layout, &badPath);
    if (sorted) {
      lines = std::move(*sorted);
    } else {
      hashErr = sorted.error();
    }
  }

  // The BSD texts are rendered straight into the combined text, each
  // generator into its own slice, so they are held once.
  std::vector<std::size_t> bsdOff(hashers.size() + 1, 0);
  for (std::size_t hi = 0; hi < hashers.size(); ++hi) {
    std::size_t n = 0;
    // Prefix sums of the slice sizes: slices of 82 and 146 bytes give offsets 0, 82 and 228. With
    // hashErr set, every size is 0.
    if (!hashErr) n = bsdSize(lines, digestSize(hashers[hi].algo), hashers[hi].Tag().size());
    bsdOff[hi + 1] = bsdOff[hi] + n;
  }
  std::string bsdBuf(bsdOff.back(), '\0');

  struct Outcome {
    Error err;
    std::vector<std::string> names;
  };
  std::vector<Outcome> outcomes(hashers.size());
  // Each iteration writes only outcomes[hi] and its own slice of bsdBuf, and only reads lines,
  // table and layout, so the generators run without locks.
  parallelFor(hashers.size(), [&](std::size_t hi) {
    const hashGenerator& h = hashers[hi];
    const std::string name = algoName(h.algo);
    Outcome& o = outcomes[hi];
    if (hashErr) {
      // badPath is set only when sortedLines failed, so a file error alone skips this message.
      if (!badPath.empty())
        h.log->error("hashGenerator.genHashes: Received error when resolving relative path for '%v' to path '%v': %v",
                     badPath, dirPath, hashErr);
      h.log->error("hashGenerator.writeHashes: Received error generating %s hashes for '%s': %v", name,
                   dirPath, hashErr);
      o.err = hashErr;
      return;
    }
    std::string gnu(gnuSize(lines, digestSize(h.algo)), '\0');
    renderGnu(gnu.data(), lines, table, hi);
    renderBsd(bsdBuf.data() + bsdOff[hi], lines, table, hi, h.Tag());
    h.log->debug("hashGenerator.writeHashes: Finished %s hashing %d files at dirPath '%s'.", name,
                 files.size(), dirPath);
    const std::string fGnu = joinPath(layout.dir, layout.prefix + h.fname);
    const std::string fBsd = fGnu + ".bsd";
    const OutputFile pair[] = {
        {fGnu, gnu}, {fBsd, std::string_view(bsdBuf).substr(bsdOff[hi], bsdOff[hi + 1] - bsdOff[hi])}};
    std::size_t written = 0;
    o.err = writeOwned(pair, *own, &written);
    // A generator's names are listed only when both of its files were written.
    if (written == 2) o.names = {fGnu, fBsd};
  });

  MultiError mErr;
  std::vector<std::string> cksumFiles;
  for (Outcome& o : outcomes) {
    mErr.add(o.err);
    cksumFiles.insert(cksumFiles.end(), o.names.begin(), o.names.end());
  }

  // Written after parallelFor returns, when every slice of bsdBuf has been filled.
  const OutputFile combined[] = {{bsdFile, bsdBuf}};
  std::size_t written = 0;
  Error err = writeOwned(combined, *own, &written);
  if (written == 1) cksumFiles.push_back(bsdFile);
  // A combined-file error is returned in place of the generators' errors, and the list is left
  // unsorted.
  if (err) return {std::move(cksumFiles), err};
  std::sort(cksumFiles.begin(), cksumFiles.end());
  return {std::move(cksumFiles), mErr.err()};
}

}  // namespace tessaly::checksum
