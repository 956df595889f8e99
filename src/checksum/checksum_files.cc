// Rendering and writing of the checksum files; see checksum_files.h.
#include "checksum/checksum_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/ownership.h"
#include "base/parallel.h"
#include "base/path.h"
#include "checksum/digest.h"
#include "checksum/hash_engine.h"

namespace tessaly::checksum {

namespace {

struct Line {
  std::string key;    // path relative to the artifact path
  std::size_t file;   // index into the artifact list
};

void appendHex(std::string& out, std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

// The keys of the hashed files in byte order, or the error of a path that
// cannot be made relative (logged as genHashes does).
Error sortedLines(const hashGenerator& h, const HashTable& table, const std::vector<std::string>& files,
                  const std::string& dirPath, const OutputLayout& layout, std::vector<Line>& lines) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (table.skipped(i)) continue;
    std::string key;
    if (!layout.prefix.empty() && files[i] == dirPath) {
      key = baseName(dirPath);
    } else {
      auto rel = relPath(dirPath, files[i]);
      if (!rel) {
        h.log->error("hashGenerator.genHashes: Received error when resolving relative path for '%v' to path '%v': %v",
                     files[i], dirPath, rel.error());
        return rel.error();
      }
      key = std::move(*rel);
    }
    lines.push_back({std::move(key), i});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
  // A key met twice keeps its last file, as a lookup keyed by path would.
  std::vector<Line> unique;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (k + 1 == lines.size() || lines[k + 1].key != lines[k].key) unique.push_back(std::move(lines[k]));
  lines = std::move(unique);
  return Error();
}

// writeHashes for one generator, with the hashing already done.
std::pair<hashBuf, Error> writeHashes(const hashGenerator& h, std::size_t hi, const HashTable& table,
                                      const std::vector<std::string>& files, const std::string& dirPath,
                                      const OutputLayout& layout) {
  const std::string name = algoName(h.algo);
  MultiError mErr;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!table.skipped(i)) mErr.add(table.fileError(i));
  std::vector<Line> lines;
  Error err = mErr.err();
  if (!err) err = sortedLines(h, table, files, dirPath, layout, lines);
  if (err) {
    h.log->error("hashGenerator.writeHashes: Received error generating %s hashes for '%s': %v", name,
                 dirPath, err);
    return {{}, err};
  }
  hashBuf buf;
  const std::string tag = h.Tag();
  for (const Line& l : lines) {
    auto d = table.digest(l.file, hi);
    appendHex(buf.gnu, d);
    buf.gnu += " *";
    buf.gnu += l.key;
    buf.gnu += '\n';
    buf.bsd += tag;
    buf.bsd += " (";
    buf.bsd += l.key;
    buf.bsd += ") = ";
    appendHex(buf.bsd, d);
    buf.bsd += '\n';
  }
  h.log->debug("hashGenerator.writeHashes: Finished %s hashing %d files at dirPath '%s'.", name,
               files.size(), dirPath);
  return {std::move(buf), Error()};
}

}  // namespace

OutputLayout layoutFor(const std::string& dirPath) {
  struct stat st;
  if (::stat(dirPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return {dirName(dirPath), baseName(dirPath) + "."};
  return {dirPath, ""};
}

std::pair<std::vector<std::string>, Error> hashFiles(const hashGenerators& hashers,
                                                     const std::vector<std::string>& files,
                                                     const std::string& dirPath,
                                                     const std::string& username,
                                                     const std::string& groupname,
                                                     std::uint32_t mode) {
  auto own = getChown(username, groupname, mode);
  if (!own) return {{}, own.error()};
  const OutputLayout layout = layoutFor(dirPath);
  const std::string bsdFile = joinPath(layout.dir, layout.prefix + "CHECKSUMS.combined.bsd");

  for (const hashGenerator& h : hashers)
    h.log->debug("hashGenerator.writeHashes: Starting %s hashing of %d files with dirPath '%s'.",
                 algoName(h.algo), files.size(), dirPath);
  const HashTable table = genAllHashes(hashers, files);

  // One task per generator: render, then write its pair. Each owns its slots.
  struct Outcome {
    Error err;
    bool rendered = false;
    std::string bsd;
    std::vector<std::string> names;
  };
  std::vector<Outcome> outcomes(hashers.size());
  parallelFor(hashers.size(), [&](std::size_t hi) {
    const hashGenerator& h = hashers[hi];
    Outcome& o = outcomes[hi];
    const std::string fGnu = joinPath(layout.dir, layout.prefix + h.fname);
    const std::string fBsd = fGnu + ".bsd";
    auto [buf, err] = writeHashes(h, hi, table, files, dirPath, layout);
    if (err) {
      o.err = err;
      return;
    }
    const OutputFile pair[] = {{fGnu, buf.gnu}, {fBsd, buf.bsd}};
    std::size_t written = 0;
    o.err = writeOwned(pair, *own, &written);
    if (written == 2) o.names = {fGnu, fBsd};
    o.rendered = true;
    o.bsd = std::move(buf.bsd);
  });

  MultiError mErr;
  std::string bsdBuf;
  std::vector<std::string> cksumFiles;
  for (Outcome& o : outcomes) {
    mErr.add(o.err);
    if (o.rendered) bsdBuf += o.bsd;
    cksumFiles.insert(cksumFiles.end(), o.names.begin(), o.names.end());
  }
  outcomes.clear();

  const OutputFile combined[] = {{bsdFile, bsdBuf}};
  std::size_t written = 0;
  Error err = writeOwned(combined, *own, &written);
  if (written == 1) cksumFiles.push_back(bsdFile);
  if (err) return {std::move(cksumFiles), err};
  std::sort(cksumFiles.begin(), cksumFiles.end());
  return {std::move(cksumFiles), mErr.err()};
}

}  // namespace tessaly::checksum
