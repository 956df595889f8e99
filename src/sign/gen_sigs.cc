// The signature stage: sign every file with every key, then write the
// pairs.
//
// Nothing is written unless every file was signed by every key, so a run
// that fails here never leaves a mix of fresh and stale signatures. Both
// phases run on a pool sized to the cores over pre-sized result slots, one
// file per worker at a time: the number of open files stays bounded however
// many files a release has. Outcomes are gathered in file order.
#include <optional>

#include "base/ownership.h"
#include "base/parallel.h"
#include "sign/sign.h"

namespace tessaly::sign {

namespace {

struct sigBuf {
  std::string fpath;
  sigTexts texts;
};

Error writePair(const sigBuf& b, const Ownership& own) {
  if (b.fpath.empty()) return Error();
  const OutputFile pair[] = {{b.fpath + ".asc", b.texts.plain}, {b.fpath + ".gpg", b.texts.binary}};
  return writeOwned(pair, own);
}

}  // namespace

Error genSigs(const gpgSigners& signers, const std::vector<std::string>& files,
              const std::string& username, const std::string& groupname, std::uint32_t mode,
              const FileStates* hashed, PreHashes* pre) {
  MultiError errs;
  auto own = getChown(username, groupname, mode);
  if (!own) return own.error();

  std::vector<std::optional<sigBuf>> bufs(files.size());
  std::vector<Error> signErrs(files.size());
  parallelFor(files.size(), [&](std::size_t i) {
    const FileState* was = nullptr;
    if (hashed) {
      auto it = hashed->find(files[i]);
      if (it != hashed->end()) was = &it->second;
    }
    auto texts = genSigFile(signers, files[i], was, pre);
    if (!texts) {
      signErrs[i] = texts.error();
      return;
    }
    bufs[i].emplace(sigBuf{files[i], std::move(*texts)});
  });
  for (const Error& e : signErrs) errs.add(e);
  if (!errs.empty()) return errs.err();

  std::vector<Error> writeErrs(files.size());
  parallelFor(files.size(), [&](std::size_t i) {
    if (bufs[i]) writeErrs[i] = writePair(*bufs[i], *own);
  });
  for (const Error& e : writeErrs) errs.add(e);
  return errs.err();
}

}  // namespace tessaly::sign
