// One read per file, every digest fed from it; see hash_engine.h.
#include "checksum/hash_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/parallel.h"
#include "base/path.h"
#include "checksum/digest.h"
#include "checksum/feed.h"

namespace tessaly::checksum {

namespace {

// Digests in order of falling cost (from bench/checksum-digest-speed), so
// that the shared feed prefers the slowest among equally advanced digests.
int costRank(int algo) {
  // The rank is the index in this list; an algorithm not listed gets the list length and sorts
  // last.
  static const int kOrder[] = {kSHA3_512, kSHA3_384, kRIPEMD160, kSHA3_256, kSHA3_224,
                               kBLAKE2s_256, kBLAKE2b_384, kBLAKE2b_256, kMD5, kSHA512,
                               kSHA384, kSHA512_224, kSHA512_256, kMD4, kBLAKE2b_512,
                               kSHA224, kSHA256, kSHA1};
  for (std::size_t i = 0; i < std::size(kOrder); ++i)
    if (kOrder[i] == algo) return static_cast<int>(i);
  return static_cast<int>(std::size(kOrder));
}

// Generators that share an algorithm share one digest and one slice of the row.
struct Plan {
  std::vector<int> algos;                 // distinct algorithms, slowest first
  std::vector<std::size_t> algoOffset;    // byte offset of each in a row
  std::vector<std::size_t> slotOfHasher;  // index into algos per generator
};

Plan makePlan(const hashGenerators& hashers) {
  Plan p;
  for (const hashGenerator& h : hashers)
    if (std::find(p.algos.begin(), p.algos.end(), h.algo) == p.algos.end()) p.algos.push_back(h.algo);
  // The stable sort keeps first-seen order among equal ranks, such as the unlisted algorithms.
  std::stable_sort(p.algos.begin(), p.algos.end(),
                   [](int a, int b) { return costRank(a) < costRank(b); });
  // Offsets accumulate in plan order: if digestSize gives 64 for the first algorithm and 32 for
  // the second, their offsets are 0 and 64 and a row is 96 bytes.
  std::size_t off = 0;
  for (int a : p.algos) {
    p.algoOffset.push_back(off);
    off += digestSize(a);
  }
  for (const hashGenerator& h : hashers)
    p.slotOfHasher.push_back(static_cast<std::size_t>(
        std::find(p.algos.begin(), p.algos.end(), h.algo) - p.algos.begin()));
  return p;
}

class FileHasher {
 public:
  FileHasher(const hashGenerators& hashers, const Plan& plan, const std::vector<std::string>& files,
             std::vector<std::uint8_t>& digests, std::size_t rowBytes, std::vector<Error>& errors,
             std::vector<FileState>& states, ReadTap* tap)
      : hashers_(hashers), plan_(plan), files_(files), digests_(digests), rowBytes_(rowBytes),
        errors_(errors), states_(states), tap_(tap) {}

  // Hashes file i. With `deferLarge`, a large file is left alone (returns
  // false) for the shared pass; otherwise `workers` feed it together.
  bool run(std::size_t i, bool deferLarge, std::size_t workers) {
    const std::string& path = files_[i];
    // O_NONBLOCK keeps the open from waiting on a named pipe that has replaced the file; the type
    // checks below then refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // errno is saved before the logging and other calls below can overwrite it.
    int openErrno = errno;
    // Discovery listed a regular file; whatever has taken its place since (a
    // named pipe, a link to a device) is refused, never read: it could
    // block or never end.
    Error err;
    struct stat st;
    if (fd >= 0) {
      if (::fstat(fd, &st) != 0) {
        err = Error::sys("stat", path, errno);
      } else if (S_ISDIR(st.st_mode)) {
        err = Error::sys("read", path, EISDIR);
      } else if (!S_ISREG(st.st_mode)) {
        err = Error("read " + path + ": not a regular file");
      } else if (deferLarge && st.st_size >= kLargeFileBytes) {
        ::close(fd);
        // A deferred file returns before any log line, so its lines appear once, in the second
        // pass.
        return false;
      }
    }
    for (const hashGenerator& h : hashers_)
      h.log->debug("hashGenerator.genHash: Generating hash of file '%s' using algo %s.", path,
                   algoName(h.algo));
    // An open failure is recorded after the genHash lines but before the genHashWriter and error
    // lines.
    if (fd < 0) {
      errors_[i] = Error::sys("open", path, openErrno);
      return true;
    }
    for (const hashGenerator& h : hashers_)
      h.log->debug("hashGenerator.genHashWriter: Generating hash of file '%s' using algo %s.", path,
                   algoName(h.algo));

    std::vector<std::unique_ptr<Digest>> owned;
    std::vector<Digest*> ds;
    // One digest per planned algorithm, so ds[k] pairs with algoOffset[k].
    for (int a : plan_.algos) {
      owned.push_back(newDigest(a));
      ds.push_back(owned.back().get());
    }
    // The count is taken before the tap is appended, so the finish loop below leaves the tap out.
    const std::size_t nDigests = ds.size();
    std::unique_ptr<Digest> tapped;
    if (!err && std::find(ds.begin(), ds.end(), nullptr) != ds.end()) {
      err = Error("hash " + path + ": digest unavailable");
    } else if (!err && deferLarge) {
      // Each pool thread has one buffer, reused for every file it hashes.
      thread_local std::vector<std::uint8_t> buffer(kPieceBytes);
      err = feedSerial(fd, path, ds, buffer, static_cast<std::uint64_t>(st.st_size));
    } else if (!err) {
      // Only the shared pass, that is only large files, is offered to the tap; its sink is fed as
      // one more digest.
      if (tap_ && (tapped = tap_->open(path, static_cast<std::uint64_t>(st.st_size))))
        ds.push_back(tapped.get());
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
      err = feedShared(fd, path, ds, workers);
    }
    // Only a read that succeeded is checked for change, and only then is the state kept.
    if (!err) err = checkUnchanged(fd, i, st);
    ::close(fd);
    // File i owns row i; a digest that fails leaves the rest of the row unwritten and the file in
    // error.
    std::uint8_t* row = digests_.data() + i * rowBytes_;
    for (std::size_t k = 0; !err && k < nDigests; ++k)
      if (!ds[k]->finish(row + plan_.algoOffset[k])) err = Error("hash " + path + ": digest failed");
    // The tap is finished only after every real digest has finished without error.
    if (!err && tapped) tapped->finish(nullptr);
    if (err) {
      // Each generator logs both error lines with the same error.
      for (const hashGenerator& h : hashers_) {
        h.log->error("hashGenerator.genHashWriter: Received error generating hash of file '%s' with algo %s: %v",
                     path, algoName(h.algo), err);
        h.log->error("hashGenerator.genHash: Error generating hash for file '%s': %v", path, err);
      }
      errors_[i] = err;
      return true;
    }
    for (const hashGenerator& h : hashers_) {
      h.log->debug("hashGenerator.genHashWriter: Finished generating hash of file '%s' using algo %s.",
                   path, algoName(h.algo));
      h.log->debug("hashGenerator.genHash: Finished generating hash of file '%s' using algo %s.", path,
                   algoName(h.algo));
    }
    return true;
  }

 private:
  const hashGenerators& hashers_;
  const Plan& plan_;
  const std::vector<std::string>& files_;
  std::vector<std::uint8_t>& digests_;
  std::size_t rowBytes_;
  std::vector<Error>& errors_;
  std::vector<FileState>& states_;
  ReadTap* tap_;

  // Compares the file after the read with the file before it, and keeps
  // its state for the signature stage.
  Error checkUnchanged(int fd, std::size_t i, const struct stat& before) {
    const std::string& path = files_[i];
    struct stat after;
    if (::fstat(fd, &after) != 0) return Error::sys("stat", path, errno);
    const FileState now = FileState::of(after);
    // A change in the FileState fields between the first fstat and this one fails the file;
    // states_[i] keeps its default.
    if (!(now == FileState::of(before))) return Error("read " + path + ": file changed while it was read");
    states_[i] = now;
    return Error();
  }
};

}  // namespace

bool isChecksumFile(const std::string& path) { return baseName(path).starts_with("CHECKSUMS."); }

std::span<const std::uint8_t> HashTable::digest(std::size_t file, std::size_t hasher) const {
  // A skipped or failed file never exposes its zeroed row.
  if (skipped_[file] || errors_[file]) return {};
  // Generators with the same algorithm get the same bytes.
  return {digests_.data() + file * rowBytes_ + offsetOfHasher_[hasher], sizeOfHasher_[hasher]};
}

HashTable genAllHashes(const hashGenerators& hashers, const std::vector<std::string>& files,
                       ReadTap* tap) {
  initDigests();
  const Plan plan = makePlan(hashers);
  HashTable t;
  for (std::size_t h = 0; h < hashers.size(); ++h) {
    t.offsetOfHasher_.push_back(plan.algoOffset[plan.slotOfHasher[h]]);
    t.sizeOfHasher_.push_back(digestSize(hashers[h].algo));
  }
  for (int a : plan.algos) t.rowBytes_ += digestSize(a);
  // Rows start zeroed; a row is filled only for a file hashed without error.
  t.digests_.assign(files.size() * t.rowBytes_, 0);
  t.errors_.assign(files.size(), Error());
  t.states_.assign(files.size(), FileState());
  t.skipped_.assign(files.size(), 0);
  // With no generators every file counts as skipped, and nothing is opened.
  if (hashers.empty()) {
    t.skipped_.assign(files.size(), 1);
    return t;
  }

  FileHasher fh(hashers, plan, files, t.digests_, t.rowBytes_, t.errors_, t.states_, tap);
  const std::size_t workers = hardwareWorkers();
  std::vector<char> deferred(files.size(), 0);
  // Small files go through the pool in parallel, each task writing only its own index. Large ones
  // are marked and later hashed one at a time in the loop below, each with all workers through
  // feedShared.
  parallelFor(
      files.size(),
      [&](std::size_t i) {
        if (isChecksumFile(files[i])) {
          // A checksum file is neither opened nor logged.
          t.skipped_[i] = 1;
          return;
        }
        if (!fh.run(i, true, workers)) deferred[i] = 1;
      },
      workers);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (deferred[i]) fh.run(i, false, workers);
  return t;
}

}  // namespace tessaly::checksum
