// Which key of a certificate signs at a given time, and with which hash.
//
// Validity follows RFC 9580 section 5.2.3 and 10.1: a key's current
// self-signature is the newest one created at or before `now` (for a
// version-4 key the certification of its primary user ID, for a version-6
// key its direct-key signature, each falling back to the other); it must
// not have expired; the key must not have expired (key expiration time,
// section 5.2.3.13) and must not be revoked. A subkey needs its newest
// binding signature to carry the sign flag and, being a signing subkey, a
// valid embedded primary-key binding (section 5.2.1.9).
#include <algorithm>
#include <array>
#include <cstdio>

#include "base/format.h"
#include "openpgp/cert.h"
#include "openpgp/openpgp.h"

namespace tessaly::openpgp {

const Error ErrNoValidSigningKey("no valid signing key");

namespace {

std::string hexId(std::uint64_t id) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(id));
  return buf;
}
std::string keyName(const KeyInfo& k) { return hexId(k.keyId); }

// Newest signature of `sigs` created at or before `now`.
const Signature* newestAt(const std::vector<Signature>& sigs, std::int64_t now) {
  const Signature* best = nullptr;
  for (const auto& s : sigs)
    if (std::int64_t{s.created} <= now && (!best || s.created >= best->created)) best = &s;
  return best;
}

bool revokedAt(const std::vector<Signature>& revs, std::int64_t now) {
  return std::ranges::any_of(revs,
                             [&](const Signature& s) { return std::int64_t{s.created} <= now; });
}

struct SelfSig {
  const Signature* current = nullptr;  // the current self-signature
  const Signature* direct = nullptr;   // the newest direct-key signature
  bool primaryUidRevoked = false;
};

// The primary user ID's newest certification: among the user IDs that are
// not revoked, those whose newest certification says "primary" first, then
// the newest. With `withRevoked`, revoked user IDs take part too, and the
// result says whether the chosen one is revoked.
SelfSig selfSigAt(const CertData& cd, std::int64_t now, bool withRevoked) {
  SelfSig out;
  out.direct = newestAt(cd.directSigs, now);
  const Signature* uidSig = nullptr;
  bool uidRevoked = false;
  for (const auto& u : cd.userIds) {
    if (u.attribute) continue;
    const bool revoked = revokedAt(u.revocations, now);
    if (revoked && !withRevoked) continue;
    const Signature* s = newestAt(u.certifications, now);
    if (!s) continue;
    bool better = !uidSig || (s->primaryUserId && !uidSig->primaryUserId) ||
                  (s->primaryUserId == uidSig->primaryUserId && s->created > uidSig->created);
    if (better) {
      uidSig = s;
      uidRevoked = revoked;
    }
  }
  if (cd.primary->info.version == 6) {
    out.current = out.direct ? out.direct : uidSig;
  } else {
    out.current = uidSig ? uidSig : out.direct;
  }
  out.primaryUidRevoked = out.current == uidSig && uidRevoked;
  return out;
}

std::uint32_t keyExpiresOf(const SelfSig& s) {
  if (s.current && s.current->keyExpires) return s.current->keyExpires;
  return s.direct ? s.direct->keyExpires : 0;
}

std::optional<std::uint8_t> keyFlagsOf(const SelfSig& s) {
  if (s.current && s.current->keyFlags) return s.current->keyFlags;
  return s.direct ? s.direct->keyFlags : std::nullopt;
}

bool expiredAt(const KeyInfo& k, std::uint32_t expires, std::int64_t now) {
  return expires != 0 && std::int64_t{k.creationTime} + expires <= now;
}

// The primary key is valid at `now`; the error says why not.
Error primaryValidity(const CertData& cd, const SelfSig& s, std::int64_t now) {
  const KeyInfo& k = cd.primary->info;
  if (revokedAt(cd.revocations, now)) return Error(format("primary key %s is revoked", keyName(k)));
  if (!s.current) return Error(format("primary key %s has no valid self-signature", keyName(k)));
  if (s.current->expiredAt(now))
    return Error(format("self-signature of primary key %s has expired", keyName(k)));
  if (s.primaryUidRevoked) return Error(format("primary user ID of key %s is revoked", keyName(k)));
  if (expiredAt(k, keyExpiresOf(s), now))
    return Error(format("primary key %s has expired", keyName(k)));
  return Error();
}

// The standard signer's key requirements; the error says which one fails.
Error requirements(const KeyInfo& k) {
  if ((k.algo == PubAlgo::RSA || k.algo == PubAlgo::RSASign || k.algo == PubAlgo::RSAEncrypt) &&
      k.bits < 1023)
    return Error(
        format("key %s: RSA key of %d bits is below the minimum of 1023 bits", keyName(k), k.bits));
  if (k.curve == "secp256k1")
    return Error(format("key %s: curve secp256k1 is refused", keyName(k)));
  if (k.version == 6 && (k.algo == PubAlgo::EdDSALegacy || k.curve == "ed25519" ||
                         k.curve == "cv25519" || k.curve == "ed448" || k.curve == "cv448"))
    return Error(format("key %s: version 6 key with a legacy curve identifier", keyName(k)));
  return Error();
}

// The newest binding created at or before `now`, when it makes the subkey
// a valid signing key at `now`.
const SubkeyBinding* signingBinding(const SubkeyEntry& sub, std::int64_t now) {
  const SubkeyBinding* best = nullptr;
  for (const auto& b : sub.bindings)
    if (std::int64_t{b.sig.created} <= now && (!best || b.sig.created >= best->sig.created))
      best = &b;
  if (!best) return nullptr;
  const KeyInfo& k = sub.key->info;
  if (!k.algoCanSign || !best->backSigned) return nullptr;
  if (!best->sig.keyFlags || !(*best->sig.keyFlags & 0x02)) return nullptr;
  if (best->sig.expiredAt(now) || expiredAt(k, best->sig.keyExpires, now)) return nullptr;
  if (revokedAt(sub.revocations, now)) return nullptr;
  return best;
}

bool primaryMaySign(const CertData& cd, const SelfSig& s) {
  auto flags = keyFlagsOf(s);
  return cd.primary->info.algoCanSign && (!flags || (*flags & 0x02));
}

// The chosen key must carry usable secret material.
std::expected<SigningKey, Error> withSecret(const std::shared_ptr<const KeyMaterial>& key) {
  const KeyInfo& k = key->info;
  switch (k.secret) {
    case SecretState::Cleartext:
      if (key->priv) return SigningKey(key);
      return std::unexpected(
          Error(format("signing key %s: secret key material is not usable", keyName(k))));
    case SecretState::Protected:
      return std::unexpected(Error(
          format("signing key %s: secret key material is protected by a passphrase", keyName(k))));
    case SecretState::Stub:
      return std::unexpected(Error(format(
          "signing key %s: secret key material is a stub (not present or on a card)", keyName(k))));
    case SecretState::None:
      break;
  }
  return std::unexpected(Error(format("signing key %s: no secret key material", keyName(k))));
}

Error noKey(const Error& why) { return Error::wrap(why.text(), ErrNoValidSigningKey); }

}  // namespace

std::expected<SigningKey, Error> chooseStandardSigningKey(const Cert& cert, std::int64_t now) {
  const CertData& cd = cert.data();
  SelfSig self = selfSigAt(cd, now, false);
  if (Error e = primaryValidity(cd, self, now)) return std::unexpected(noKey(e));
  if (Error e = requirements(cd.primary->info)) return std::unexpected(noKey(e));

  const SubkeyEntry* chosen = nullptr;
  std::uint32_t chosenTime = 0;
  for (const auto& sub : cd.subkeys) {
    const SubkeyBinding* b = signingBinding(sub, now);
    if (!b || requirements(sub.key->info)) continue;
    if (!chosen || b->sig.created >= chosenTime) {  // ties: the later in the key data
      chosen = &sub;
      chosenTime = b->sig.created;
    }
  }
  if (chosen) return withSecret(chosen->key);
  if (primaryMaySign(cd, self)) return withSecret(cd.primary);
  return std::unexpected(
      noKey(Error(format("key %s has no signing-capable key", keyName(cd.primary->info)))));
}

std::expected<SigningKey, Error> chooseManualSigningKey(const Cert& cert, std::uint64_t keyId,
                                                        std::int64_t now) {
  const CertData& cd = cert.data();
  SelfSig self = selfSigAt(cd, now, true);
  if (Error e = primaryValidity(cd, self, now)) return std::unexpected(noKey(e));

  const SubkeyEntry* chosen = nullptr;
  std::uint32_t chosenTime = 0;
  for (const auto& sub : cd.subkeys) {
    if (sub.key->info.keyId != keyId) continue;
    const SubkeyBinding* b = signingBinding(sub, now);
    if (!b) continue;
    if (!chosen || b->sig.created > chosenTime) {  // ties: the earlier in the key data
      chosen = &sub;
      chosenTime = b->sig.created;
    }
  }
  if (chosen) return withSecret(chosen->key);
  if (cd.primary->info.keyId == keyId && primaryMaySign(cd, self)) return withSecret(cd.primary);
  return std::unexpected(noKey(Error(format("key %s cannot sign", hexId(keyId)))));
}

HashAlgo chooseStandardHash(const Cert& cert, const SigningKey& key, std::int64_t now) {
  static constexpr std::array<HashAlgo, 5> kOrder = {
      HashAlgo::SHA256, HashAlgo::SHA384, HashAlgo::SHA512, HashAlgo::SHA3_256, HashAlgo::SHA3_512};
  SelfSig self = selfSigAt(cert.data(), now, false);
  std::vector<HashAlgo> prefs;
  if (self.current && self.current->preferredHashes)
    prefs = *self.current->preferredHashes;
  else if (self.direct && self.direct->preferredHashes)
    prefs = *self.direct->preferredHashes;
  if (prefs.empty()) prefs = {HashAlgo::SHA256};

  const KeyInfo& k = key.info();
  auto suits = [&](HashAlgo h) {
    const bool big = k.curve == "nistp521" || k.curve == "brainpoolP512r1" || k.curve == "ed448" ||
                     k.curve == "cv448" || k.algo == PubAlgo::Ed448;
    const bool mid = k.curve == "nistp384" || k.curve == "brainpoolP384r1";
    if (big) return h == HashAlgo::SHA512 || h == HashAlgo::SHA3_512;
    if (mid) return h == HashAlgo::SHA384 || h == HashAlgo::SHA512 || h == HashAlgo::SHA3_512;
    return true;
  };
  std::vector<HashAlgo> kept;
  for (HashAlgo h : kOrder)
    if (std::ranges::find(prefs, h) != prefs.end() && suits(h)) kept.push_back(h);
  if (std::ranges::find(kept, HashAlgo::SHA512) != kept.end()) return HashAlgo::SHA512;
  if (!kept.empty()) return kept.front();
  for (HashAlgo h : kOrder)
    if (suits(h)) return h;
  return HashAlgo::SHA512;
}

}  // namespace tessaly::openpgp
