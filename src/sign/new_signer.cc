// Key files into signers: newSigners over all arguments, newSigner for one
// argument (split, read), newSignerBytes for one key file's content.
//
// Every key is loaded before anything is written, so any problem with a
// key other than a missing secret part ends the run early. A key file
// holding only public material is skipped with a warning: pipelines often
// pass a list of keys of which some are only there for verification.
#include <ostream>

#include "sign/key_file.h"
#include "sign/sign.h"

namespace tessaly::sign {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::expected<std::shared_ptr<const gpgSigner>, Error> fail(const Error& e) {
  return std::unexpected(e);
}

// The standard signer over the whole certificate.
Error configureStandard(gpgSigner& s) {
  s.log->debug("newSignerBytes: standardSigner");
  auto ctx = std::make_shared<signingContext>();
  s.handler = ctx;
  if (s.key->anySecretProtected()) {
    Error e("the secret key material is protected by a passphrase");
    s.log->error("newSignerBytes: Received error configuring signer for key '%v': %v", s.keyfile,
                 e);
    return e;
  }
  s.signer = std::make_shared<standardSigner>(s.key, ctx);
  return Error();
}

// The manualSigner for the key the identifier selects.
Error configureManual(gpgSigner& s, std::span<const std::uint8_t> b, const std::string& id) {
  LogHandle& log = *s.log;
  log.debug("newSignerBytes: Using manualSigner for key '%s'. Subkey ID: %s", s.keyfile, id);
  const std::string want = lower(id);
  log.debug("newSignerBytes: Normalized key '%s' subkey ID to '%s'.", s.keyfile, want);
  s.manual = true;
  auto m = std::make_shared<manualSigner>();
  m->signer = &s;
  m->ent = s.key;

  // The second read, of one transferable key, gives the key that signs.
  std::span<const std::uint8_t> packets = b;
  auto block = openpgp::decodeArmor(b);
  if (block) {
    packets = block->data;
  } else if (!block.error().is(openpgp::ErrArmorNotFound)) {
    log.error("newSignerBytes: Received error decoding armor: %v", block.error());
    return block.error();
  }
  auto gent = openpgp::readKey(packets);
  if (!gent) {
    log.error("newSignerBytes: Could not open entity '%v': %v", s.keyfile, gent.error());
    return gent.error();
  }
  m->gent = *gent;

  const auto& subkeys = s.key->subkeys();
  log.debug("newSignerBytes: Checking %d subkeys in '%s'.", subkeys.size(), s.keyfile);
  bool found = false;
  if (openpgp::fingerprintHex(s.key->primary()) == want) {
    log.info("newSignerBytes: Specified subkey identifier '%s' in key '%s' is primary key.", id,
             s.keyfile);
    m->config.signingKeyId = s.key->primary().keyId;
    found = true;
  } else {
    for (const auto& sub : subkeys) {
      // Encryption-only algorithms, and subkeys whose secret record is
      // missing from the key data, cannot sign.
      if (!sub.algoCanSign || sub.secret == openpgp::SecretState::None) {
        log.debug("newSignerBytes: Subkey '%x' in key '%s' cannot sign; skipping.", sub.fingerprint,
                  s.keyfile);
        continue;
      }
      const std::string fp = openpgp::fingerprintHex(sub);
      if (fp.ends_with(want)) {
        log.debug("newSignerBytes: Found subkey '%s' in key '%s'.", id, s.keyfile);
        m->config.signingKeyId = sub.keyId;
        found = true;
        break;
      }
      log.debug("newSignerBytes: Subkey ID '%s' in key '%s' does not match target key ID '%s'.", fp,
                s.keyfile, id);
    }
  }
  if (!found) {
    log.error(
        "newSignerBytes: Could not find subkey identifier '%s' in key '%s' nor as primary key.", id,
        s.keyfile);
    return ErrNoSubkey;
  }
  s.signer = std::move(m);
  return Error();
}

}  // namespace

std::expected<std::shared_ptr<const gpgSigner>, Error> newSignerBytes(
    const std::string& keyFile, LogHandle& log, std::span<const std::uint8_t> b,
    const std::string& subkeyIdHex) {
  auto s = std::make_shared<gpgSigner>();
  s->keyfile = keyFile;
  s->log = &log;

  auto certs = openpgp::readKeys(b);
  Error perr;
  if (!certs)
    perr = certs.error();
  else if (certs->size() != 1)
    perr = Error(format("the key data holds %d keys; exactly one is needed", certs->size()));
  if (perr) {
    log.error("newSignerBytes: Received error parsing key file '%v': %v", keyFile, perr);
    return fail(perr);
  }
  s->key = certs->front();

  if (!s->key->primaryHasSecret()) {
    log.error("newSignerBytes: Received error confirming key file '%v' is a private key: %v",
              keyFile, ErrCantSign);
    return fail(ErrCantSign);
  }

  Error err = subkeyIdHex.empty() ? configureStandard(*s) : configureManual(*s, b, subkeyIdHex);
  if (err) return fail(err);
  return std::shared_ptr<const gpgSigner>(std::move(s));
}

std::expected<std::shared_ptr<const gpgSigner>, Error> newSigner(const std::string& keyFile,
                                                                 LogHandle& log) {
  const keyArg arg = splitKeyArg(keyFile);
  auto data = readKeyFile(arg.keyFile);
  if (!data) {
    log.error("newSigner: Received error reading key file '%v': %v", arg.keyFile, data.error());
    return fail(data.error());
  }
  auto s = newSignerBytes(arg.keyFile, log, *data, arg.subkeyId);
  if (!s) log.error("newSigner: Received error parsing key file '%v': %v", arg.keyFile, s.error());
  return s;
}

std::pair<gpgSigners, Error> newSigners(const std::vector<std::string>& keyFiles, LogHandle& log,
                                        std::ostream& out) {
  gpgSigners signers;
  for (const std::string& kf : keyFiles) {
    auto s = newSigner(kf, log);
    if (s) {
      signers.push_back(std::move(*s));
      continue;
    }
    if (!s.error().is(ErrCantSign)) return {gpgSigners(), s.error()};
    log.warning("newSigners: Key file '%v' cannot be used for signing; skipping.", kf);
    out << "WARNING: Key file '" << kf << "' cannot be used for signing; skipping.\n";
    out.flush();
  }
  if (signers.empty()) return {gpgSigners(), ErrNoSigners};
  return {std::move(signers), Error()};
}

}  // namespace tessaly::sign
