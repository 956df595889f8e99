// Assembly of transferable keys from packets, self-signature verification,
// and the standard and second reads of key data.
//
// RFC 9580 section 4.3: packet type IDs 40-63 are non-critical and skipped
// when unknown; an unknown critical packet makes the whole transferable key
// unusable. Signatures of unknown versions or algorithms are ignored
// (section 5.2), as are third-party certifications, which play no part in
// choosing a signing key.
#include "openpgp/cert.h"

#include "base/format.h"
#include "openpgp/armor.h"
#include "openpgp/openpgp.h"

namespace tessaly::openpgp {

namespace {

// Either primary key tag starts a new transferable key, so buildAll and readKey split the packet
// stream at each such packet, and a subkey packet never starts one.
bool isPrimaryTag(std::uint8_t t) {
  return t == static_cast<std::uint8_t>(Tag::PublicKey) ||
         t == static_cast<std::uint8_t>(Tag::SecretKey);
}

// True when the signature names an issuer other than `key`.
bool issuedByOther(const Signature& sig, const KeyMaterial& key) {
  // The issuer fingerprint wins over the key ID when both are present. A signature with neither
  // subpacket is not treated as foreign, so it goes on to verification, which decides.
  if (!sig.issuerFingerprint.empty()) return sig.issuerFingerprint != key.info.fingerprint;
  if (sig.issuerKeyId) return *sig.issuerKeyId != key.info.keyId;
  return false;
}

// This tells subkeys that parseKeyPacket refused with an error text beginning "unsupported" apart
// from malformed ones. It depends on that exact wording of the error.
bool startsWith(const Error& e, std::string_view prefix) { return e.text().starts_with(prefix); }

// Raw signatures collected per context before verification.
struct PendingUser {
  UserIdEntry entry;
  std::vector<Signature> sigs;
};
struct PendingSubkey {
  std::shared_ptr<const KeyMaterial> key;
  std::vector<Signature> sigs;
};

}  // namespace

// Runs in two passes. The first loop only sorts signatures into the context they follow and
// verifies nothing. The later loops verify each one against the primary key and keep only those
// that pass. User IDs and subkeys are kept even when none of their signatures verify.
std::expected<std::shared_ptr<const CertData>, Error> buildCert(std::span<const Packet> packets) {
  if (packets.empty() || !isPrimaryTag(packets[0].tag))
    return std::unexpected(Error("key data does not start with a key packet"));
  auto cd = std::make_shared<CertData>();
  auto primary = parseKeyPacket(packets[0].body,
                                packets[0].tag == static_cast<std::uint8_t>(Tag::SecretKey), true);
  if (!primary) return std::unexpected(Error::wrap("primary key", primary.error()));
  cd->primary = *primary;
  // This reference stays valid because cd->primary is not reassigned after this point.
  const KeyMaterial& pk = *cd->primary;

  std::vector<Signature> keySigs;
  std::vector<PendingUser> users;
  std::vector<PendingSubkey> subs;
  // Signatures before any user ID or subkey belong to the primary key. Ignored makes the
  // signatures after a skipped subkey be dropped, instead of attaching to the subkey before it.
  enum class Ctx { Primary, User, Subkey, Ignored } ctx = Ctx::Primary;

  for (std::size_t i = 1; i < packets.size(); ++i) {
    const Packet& p = packets[i];
    switch (static_cast<Tag>(p.tag)) {
      case Tag::Signature: {
        auto sig = parseSignature(p.body);
        // A signature that fails to parse is dropped alone; the context stays as it was.
        if (!sig) break;  // unknown version or algorithm: ignored
        // users.back() and subs.back() are never called on an empty vector, because ctx becomes
        // User or Subkey only right after a push. In the Ignored context the signature falls
        // through and is discarded.
        if (ctx == Ctx::Primary)
          keySigs.push_back(std::move(*sig));
        else if (ctx == Ctx::User)
          users.back().sigs.push_back(std::move(*sig));
        else if (ctx == Ctx::Subkey)
          subs.back().sigs.push_back(std::move(*sig));
        break;
      }
      case Tag::UserId:
      case Tag::UserAttribute: {
        PendingUser u;
        u.entry.data.assign(p.body.begin(), p.body.end());
        u.entry.attribute = p.tag == static_cast<std::uint8_t>(Tag::UserAttribute);
        users.push_back(std::move(u));
        ctx = Ctx::User;
        break;
      }
      case Tag::PublicSubkey:
      case Tag::SecretSubkey: {
        auto sk =
            parseKeyPacket(p.body, p.tag == static_cast<std::uint8_t>(Tag::SecretSubkey), false);
        if (!sk) {
          // A subkey with an unsupported algorithm is left out along with its signatures. Any
          // other parse failure rejects the whole key. The error's number is the count of subkeys
          // kept so far plus one.
          if (startsWith(sk.error(), "unsupported")) {
            ctx = Ctx::Ignored;
            break;
          }
          return std::unexpected(Error::wrap(format("subkey %d", subs.size() + 1), sk.error()));
        }
        if (sk.value()->info.version != pk.info.version)
          return std::unexpected(Error("subkey version differs from the primary key's"));
        subs.push_back(PendingSubkey{*sk, {}});
        ctx = Ctx::Subkey;
        break;
      }
      case Tag::Trust:
      case Tag::Marker:
      case Tag::Padding:
        break;
      default:
        // Type IDs 40 and above are skipped. Any other type not listed above rejects the key. This
        // includes a second primary key packet, which buildAll and readKey never pass here because
        // they split at it.
        if (p.tag >= 40) break;  // non-critical packet type (RFC 9580 section 4.3)
        return std::unexpected(
            Error(format("unexpected packet type %d in a key", static_cast<int>(p.tag))));
    }
  }

  // Verify what the primary key signed.
  for (auto& s : keySigs) {
    if (issuedByOther(s, pk)) continue;
    if (s.type != sigtype::DirectKey && s.type != sigtype::KeyRevocation) continue;
    // Direct-key and key-revocation signatures are verified over the primary key alone, with no
    // subkey and no user ID data.
    if (!verifyKeySignature(s, pk, {&pk, nullptr, {}, 0})) continue;
    (s.type == sigtype::DirectKey ? cd->directSigs : cd->revocations).push_back(std::move(s));
  }
  for (auto& u : users) {
    // The packet type of the entry, user ID or user attribute, is passed with its raw bytes to
    // verifyKeySignature for the certification hash.
    const std::uint8_t tag = u.entry.attribute ? 17 : 13;
    for (auto& s : u.sigs) {
      if (issuedByOther(s, pk)) continue;
      // Certifications are the contiguous range GenericCert through PositiveCert; everything else
      // except certification revocations is dropped.
      const bool cert = s.type >= sigtype::GenericCert && s.type <= sigtype::PositiveCert;
      if (!cert && s.type != sigtype::CertRevocation) continue;
      if (!verifyKeySignature(s, pk, {&pk, nullptr, u.entry.data, tag})) continue;
      (cert ? u.entry.certifications : u.entry.revocations).push_back(std::move(s));
    }
    // userIdTexts takes only real user IDs, so when user attributes are present its indices do not
    // line up with userIds.
    if (!u.entry.attribute) cd->userIdTexts.emplace_back(u.entry.data.begin(), u.entry.data.end());
    cd->userIds.push_back(std::move(u.entry));
  }
  for (auto& sub : subs) {
    SubkeyEntry e;
    e.key = sub.key;
    for (auto& s : sub.sigs) {
      if (issuedByOther(s, pk)) continue;
      if (s.type != sigtype::SubkeyBinding && s.type != sigtype::SubkeyRevocation) continue;
      // Binding and revocation signatures are verified over the primary key together with this
      // subkey.
      if (!verifyKeySignature(s, pk, {&pk, sub.key.get(), {}, 0})) continue;
      if (s.type == sigtype::SubkeyRevocation) {
        e.revocations.push_back(std::move(s));
        continue;
      }
      // A signing subkey proves it agrees with a primary-key binding
      // signature embedded in its binding (RFC 9580 section 5.2.1.9).
      bool back = s.embedded && s.embedded->type == sigtype::PrimaryKeyBinding &&
                  verifyKeySignature(*s.embedded, *sub.key, {&pk, sub.key.get(), {}, 0});
      // A binding without a valid back signature is still kept, with backSigned false;
      // signingBinding in the chooser refuses it for signing.
      e.bindings.push_back(SubkeyBinding{std::move(s), back});
    }
    // subkeyInfos and subkeys are pushed together, so they stay in the same order and have equal
    // length.
    cd->subkeyInfos.push_back(e.key->info);
    cd->subkeys.push_back(std::move(e));
  }
  return std::shared_ptr<const CertData>(std::move(cd));
}

// Cert's queries.

Cert::Cert(std::shared_ptr<const CertData> data) : data_(std::move(data)) {}
// These queries return references into the shared CertData. They stay valid as long as some Cert
// or pointer holds that data.
const KeyInfo& Cert::primary() const { return data_->primary->info; }
const std::vector<KeyInfo>& Cert::subkeys() const { return data_->subkeyInfos; }
const std::vector<std::string>& Cert::userIds() const { return data_->userIdTexts; }
bool Cert::primaryHasSecret() const { return primary().secret != SecretState::None; }
// The result is true if the primary key or any one subkey has passphrase-protected secret
// material.
bool Cert::anySecretProtected() const {
  if (primary().secret == SecretState::Protected) return true;
  for (const auto& s : subkeys())
    if (s.secret == SecretState::Protected) return true;
  return false;
}

SigningKey::SigningKey(std::shared_ptr<const KeyMaterial> key) : key_(std::move(key)) {}
const KeyInfo& SigningKey::info() const { return key_->info; }

// The reads.

namespace {

// Splits packets into transferable keys and builds each; malformed keys
// and keys with unsupported algorithms are skipped, and the first reason is
// kept for the error when nothing is left.
std::vector<CertPtr> buildAll(const std::vector<Packet>& packets, Error& firstSkip) {
  std::vector<CertPtr> out;
  std::size_t i = 0;
  while (i < packets.size() && !isPrimaryTag(packets[i].tag)) ++i;
  while (i < packets.size()) {
    std::size_t j = i + 1;
    while (j < packets.size() && !isPrimaryTag(packets[j].tag)) ++j;
    // Each key spans from its primary packet up to, but not including, the next one.
    auto cd = buildCert(std::span<const Packet>(packets).subspan(i, j - i));
    if (cd) {
      out.push_back(std::make_shared<const Cert>(*cd));
    } else if (!firstSkip) {
      // Only the first failure is kept. Its number counts the keys built so far plus one, so
      // earlier failed keys are not counted.
      firstSkip = Error::wrap(format("key %d", out.size() + 1), cd.error());
    }
    i = j;
  }
  return out;
}

}  // namespace

std::expected<std::vector<CertPtr>, Error> readKeys(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::unexpected(Error("no key data: the input is empty"));
  // block is declared outside the if because packetData may view block.data, which must outlive
  // readPackets and buildAll.
  ArmorBlock block;
  ByteView packetData = data;
  if (looksArmored(data)) {
    auto b = decodeArmor(data);
    if (!b) return std::unexpected(b.error());
    if (b->type != "PGP PUBLIC KEY BLOCK" && b->type != "PGP PRIVATE KEY BLOCK")
      return std::unexpected(Error(format("armor: block type \"%s\" is not a key block", b->type)));
    block = std::move(*b);
    packetData = block.data;
  }
  auto packets = readPackets(packetData);
  if (!packets) return std::unexpected(packets.error());
  // A default Error tests false, so skip stays false when no key failed.
  Error skip;
  auto certs = buildAll(*packets, skip);
  if (certs.empty()) {
    if (skip) return std::unexpected(Error::wrap("no usable key found", skip));
    return std::unexpected(Error("no key found in the data"));
  }
  return certs;
}

// Unlike readKeys, this does no armor detection. It returns only the first transferable key, and a
// failure of that key is returned as is rather than skipped.
std::expected<CertPtr, Error> readKey(std::span<const std::uint8_t> data) {
  auto packets = readPackets(data);
  if (!packets) return std::unexpected(packets.error());
  std::size_t i = 0;
  while (i < packets->size() && !isPrimaryTag((*packets)[i].tag)) ++i;
  if (i == packets->size()) return std::unexpected(Error("no key found in the data"));
  std::size_t j = i + 1;
  while (j < packets->size() && !isPrimaryTag((*packets)[j].tag)) ++j;
  auto cd = buildCert(std::span<const Packet>(*packets).subspan(i, j - i));
  if (!cd) return std::unexpected(cd.error());
  return std::make_shared<const Cert>(*cd);
}

}  // namespace tessaly::openpgp
