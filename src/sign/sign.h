// The signature stage as the run driver sees it: key files become signers
// (`newSigners`), and every file of the final artifact list is signed by
// every signer, armored and binary, before any signature pair is written
// (`genSigs`).
//
// Signing streams: each file is read once, in pieces, and every piece feeds
// the hash contexts of all keys, so memory does not grow with file sizes and
// only the finished signature texts are kept until the writing phase. Large
// artifacts are not read here at all: their contexts were fed by the
// checksum stage's read (prehash.h) and are only finished. Files
// are handled by a pool sized to the cores, one open file per worker, so a
// tree of tens of thousands of files needs only a handful of descriptors.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_state.h"
#include "base/log_handle.h"
#include "openpgp/openpgp.h"
#include "sign/signing_handle.h"

namespace tessaly::sign {

class PreHashes;

// Compared by identity (Error::is), also when wrapped.
extern const Error ErrCantSign;   // "the specified key cannot be used for signing"
extern const Error ErrNoSigners;  // "no signing keys able to be used"
extern const Error ErrNoSubkey;   // "unable to find specified subkey"

// One key's signatures of one file.
struct gpgSig {
  std::string file;
  std::string plain;   // the armored signature, without a trailing line feed
  std::string binary;  // the signature packet
};

// One loaded signing key. Read-only once made; shared by all signing tasks.
class gpgSigner {
 public:
  std::string keyfile;                            // the key file, without "/" and subkey identifier
  bool manual = false;                            // a subkey identifier chose a manualSigner
  openpgp::CertPtr key;                           // the certificate read from the file
  std::shared_ptr<const signingContext> handler;  // standard signer only
  std::shared_ptr<const SigningHandle> signer;    // makes the signatures
  LogHandle* log = nullptr;

  // Signs the whole content `b`: armored, then binary.
  std::expected<gpgSig, Error> genSigBytes(const std::string& fpath,
                                           std::span<const std::uint8_t> b) const;
};

using gpgSigners = std::vector<std::shared_ptr<const gpgSigner>>;

// Loads every key-file argument in order. A key without secret material is
// skipped with a warning in the log and on `out`; any other error ends the
// loading at once. No signer at all gives ErrNoSigners.
std::pair<gpgSigners, Error> newSigners(const std::vector<std::string>& keyFiles, LogHandle& log,
                                        std::ostream& out);

// One key-file argument: a path, optionally followed by "/" and a subkey
// identifier when the whole argument does not exist as a path.
std::expected<std::shared_ptr<const gpgSigner>, Error> newSigner(const std::string& keyFile,
                                                                 LogHandle& log);

// One key file's content; `subkeyIdHex` empty for the standard signer.
std::expected<std::shared_ptr<const gpgSigner>, Error> newSignerBytes(
    const std::string& keyFile, LogHandle& log, std::span<const std::uint8_t> b,
    const std::string& subkeyIdHex);

// The content of a signature pair: all keys' armored signatures, each
// followed by one line feed, and all keys' binary packets back to back.
struct sigTexts {
  std::string plain;
  std::string binary;
};

// Reads the file at `fpath` once and signs it with every signer. A read
// error is returned unchanged; failing keys give a multi-error of their
// errors and no texts. With `hashed` (the file as the checksum stage read
// it), a file that is no longer that file fails with "read PATH: file
// changed after its checksums were computed"; a file that changes while it
// is read fails with "read PATH: file changed while it was read". A file
// whose contexts `pre` holds (hashed ahead on the checksum stage's read) is
// not read again.
std::expected<sigTexts, Error> genSigFile(const gpgSigners& signers, const std::string& fpath,
                                          const FileState* hashed = nullptr,
                                          PreHashes* pre = nullptr);

// Signs every file with every signer; only when all succeeded writes each
// file's ".asc" and ".gpg" with the ownership rule. Returns no error, the
// ownership lookup error, or a multi-error. Files found in `hashed` must
// still be as they were hashed; files hashed ahead into `pre` are finished
// from there.
Error genSigs(const gpgSigners& signers, const std::vector<std::string>& files,
              const std::string& username, const std::string& groupname, std::uint32_t mode,
              const FileStates* hashed = nullptr, PreHashes* pre = nullptr);

}  // namespace tessaly::sign
