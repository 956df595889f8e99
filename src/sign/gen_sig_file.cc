// Signing one file with every key: genSigBytes for content in memory,
// genSigFile for a file streamed from disk.
//
// genSigFile reads the file once, in pieces, and feeds every piece to the
// hash contexts of all keys, so its memory is one read buffer plus a few
// hash contexts however large the file is. Keys are handled in list order
// on the calling thread: the callers already run one file per core, and a
// nested pool would only multiply threads.
//
// The armored texts are each followed by one line feed; the binary packets
// are written back to back, since a byte between OpenPGP packets is no
// packet and verifiers reject the file for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "sign/detached.h"
#include "sign/prehash.h"
#include "sign/sign.h"

namespace tessaly::sign {

namespace {

constexpr std::size_t kReadSize = 1 << 20;

// One key's signatures of one file from start to finish, with the log lines
// of genSigBytes.
class keyTask {
 public:
  keyTask(const gpgSigner& s, const std::string& fpath, std::uint64_t size) : s_(s), fpath_(fpath) {
    announce(size);
    pair_.emplace(*s_.signer);
  }
  // From contexts that were fed ahead (see prehash.h).
  keyTask(const gpgSigner& s, const std::string& fpath, std::uint64_t size, detachedPair&& hashed)
      : s_(s), fpath_(fpath) {
    announce(size);
    pair_.emplace(std::move(hashed));
  }

  bool hashing() const { return pair_->hashing(); }
  void update(std::span<const std::uint8_t> bytes) { pair_->update(bytes); }

  std::expected<gpgSig, Error> finish(std::uint64_t n) {
    gpgSig sig;
    sig.file = fpath_;
    auto plain = pair_->finishArmored(n);
    if (!plain) {
      s_.log->error("gpgSigner.genSigBytes: Error signing file '%v' (armored): %v", fpath_,
                    plain.error());
      return std::unexpected(plain.error());
    }
    sig.plain = std::move(*plain);
    auto binary = pair_->finishBinary(n);
    if (!binary) {
      s_.log->error("gpgSigner.genSigBytes: Error signing file '%v' (binary): %v", fpath_,
                    binary.error());
      return std::unexpected(binary.error());
    }
    sig.binary = std::move(*binary);
    s_.log->debug("gpgSigner.genSigBytes: Signed file '%v' with key '%v'.", fpath_, s_.keyfile);
    return sig;
  }

 private:
  void announce(std::uint64_t size) {
    s_.log->debug("gpgSigner.genSigBytes: Signing file '%v' with key '%v' (%d bytes)...", fpath_,
                  s_.keyfile, size);
  }

  const gpgSigner& s_;
  const std::string& fpath_;
  std::optional<detachedPair> pair_;
};

// Gathers the keys' outcomes of one file into its signature texts.
std::expected<sigTexts, Error> collect(std::vector<keyTask>& tasks, std::uint64_t n) {
  MultiError errs;
  sigTexts out;
  for (keyTask& t : tasks) {
    auto sig = t.finish(n);
    if (!sig) {
      errs.add(sig.error());
      continue;
    }
    out.plain += sig->plain;
    out.plain += '\n';
    out.binary += sig->binary;
  }
  if (Error e = errs.err()) return std::unexpected(e);
  return out;
}

class fileReader {
 public:
  ~fileReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd_ = -1;
};

}  // namespace

std::expected<gpgSig, Error> gpgSigner::genSigBytes(const std::string& fpath,
                                                    std::span<const std::uint8_t> b) const {
  keyTask t(*this, fpath, b.size());
  t.update(b);
  return t.finish(b.size());
}

std::expected<sigTexts, Error> genSigFile(const gpgSigners& signers, const std::string& fpath,
                                          const FileState* hashed, PreHashes* pre) {
  fileReader f;
  // Non-blocking, so that a named pipe put in the file's place since
  // discovery cannot stall the open; it is refused below with anything
  // else that is not a regular file (a link to an endless device).
  f.fd_ = ::open(fpath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (f.fd_ < 0) return std::unexpected(Error::sys("open", fpath, errno));
  struct stat st;
  if (::fstat(f.fd_, &st) != 0) return std::unexpected(Error::sys("stat", fpath, errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(Error::sys("read", fpath, EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(Error("read " + fpath + ": not a regular file"));
  const FileState opened = FileState::of(st);
  if (hashed && !(opened == *hashed))
    return std::unexpected(Error("read " + fpath + ": file changed after its checksums were computed"));
  const auto size = static_cast<std::uint64_t>(st.st_size);

  std::vector<keyTask> tasks;
  tasks.reserve(signers.size());
  if (auto ahead = pre ? pre->take(fpath) : std::nullopt;
      ahead && ahead->size == size && ahead->pairs.size() == signers.size()) {
    // Hashed on the checksum stage's read, and still that file: no read.
    for (std::size_t k = 0; k < signers.size(); ++k)
      tasks.emplace_back(*signers[k], fpath, size, std::move(ahead->pairs[k]));
    return collect(tasks, size);
  }
  if (size > kReadSize) ::posix_fadvise(f.fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool anyHashing = false;
  for (const auto& s : signers) {
    tasks.emplace_back(*s, fpath, size);
    anyHashing = anyHashing || tasks.back().hashing();
  }

  std::uint64_t total = 0;
  if (anyHashing) {
    // One buffer per thread, reused for every file that thread signs.
    thread_local std::unique_ptr<std::uint8_t[]> buf;
    if (!buf) buf = std::make_unique<std::uint8_t[]>(kReadSize);
    for (;;) {
      const ssize_t n = ::read(f.fd_, buf.get(), kReadSize);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(Error::sys("read", fpath, errno));
      }
      if (n == 0) break;
      const std::span<const std::uint8_t> piece(buf.get(), static_cast<std::size_t>(n));
      for (keyTask& t : tasks) t.update(piece);
      total += static_cast<std::uint64_t>(n);
      // A short read that reaches the size the file had when it was opened
      // is its end; asking again would only cost a system call per file.
      if (static_cast<std::size_t>(n) < kReadSize && total >= size) break;
    }
    struct stat after;
    if (::fstat(f.fd_, &after) != 0) return std::unexpected(Error::sys("stat", fpath, errno));
    if (total != size || !(FileState::of(after) == opened))
      return std::unexpected(Error("read " + fpath + ": file changed while it was read"));
  } else {
    total = size;
  }
  return collect(tasks, total);
}

}  // namespace tessaly::sign
