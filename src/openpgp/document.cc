// Detached signatures of binary documents (signature type 0x00), made over
// streamed data.
//
// The packet is laid out exactly (RFC 9580 section 5.2.3 for version 6,
// RFC 4880 section 5.2.3 for version 4): a new-format header (0xC2), the
// version of the signing key, type 0x00, the key's algorithm, the hash;
// hashed subpackets signature creation time (critical), issuer key ID
// (critical, version 4 only) and issuer fingerprint (critical only in
// version 6), and nothing else; an empty unhashed area; the left 16 bits
// of the digest; in version 6 the salt; the signature fields. The digest
// covers (v6: the salt,) the document, the hashed part of the packet and
// the trailer of section 5.2.4.
#include <openssl/rand.h>

#include "base/format.h"
#include "openpgp/digest.h"
#include "openpgp/openpgp.h"
#include "openpgp/pkey.h"
#include "openpgp/signature.h"

namespace tessaly::openpgp {

struct HasherState {
  std::shared_ptr<const KeyMaterial> key;
  HashAlgo hash;
  Digest digest;
  Bytes salt;
};

namespace {

void putNewLength(Bytes& out, std::size_t len) {
  if (len < 192) {
    out.push_back(static_cast<std::uint8_t>(len));
  } else if (len < 8384) {
    len -= 192;
    out.push_back(static_cast<std::uint8_t>((len >> 8) + 192));
    out.push_back(static_cast<std::uint8_t>(len));
  } else {
    out.push_back(0xFF);
    putU32(out, static_cast<std::uint32_t>(len));
  }
}

bool hashAllowedForSigning(HashAlgo h) {
  switch (h) {
    case HashAlgo::SHA224:
    case HashAlgo::SHA256:
    case HashAlgo::SHA384:
    case HashAlgo::SHA512:
    case HashAlgo::SHA3_256:
    case HashAlgo::SHA3_512:
      return true;
    default:
      return false;  // MD5, SHA-1 and RIPEMD-160 are never used for new signatures (RFC 9580
                     // section 9.5)
  }
}

}  // namespace

DocumentHasher::DocumentHasher(std::unique_ptr<HasherState> state) : state_(std::move(state)) {}
DocumentHasher::DocumentHasher(DocumentHasher&&) noexcept = default;
DocumentHasher& DocumentHasher::operator=(DocumentHasher&&) noexcept = default;
DocumentHasher::~DocumentHasher() = default;

std::expected<DocumentHasher, Error> DocumentHasher::start(const SigningKey& key, HashAlgo hash) {
  if (!key) return std::unexpected(Error("no signing key"));
  const KeyMaterial& km = key.material();
  if (!km.priv) return std::unexpected(Error("signing key has no usable secret key material"));
  if (!hashAllowedForSigning(hash))
    return std::unexpected(
        Error(format("hash algorithm %s is not allowed for signatures", hashAlgoName(hash))));
  auto d = Digest::start(hash);
  if (!d) return std::unexpected(d.error());
  auto st =
      std::unique_ptr<HasherState>(new HasherState{key.materialPtr(), hash, std::move(*d), {}});
  if (km.info.version == 6) {
    st->salt.resize(v6SaltSize(hash));
    if (RAND_bytes(st->salt.data(), static_cast<int>(st->salt.size())) != 1)
      return std::unexpected(sslError("RAND_bytes"));
    st->digest.update(st->salt);
  }
  return DocumentHasher(std::move(st));
}

void DocumentHasher::update(std::span<const std::uint8_t> bytes) { state_->digest.update(bytes); }

std::expected<DocumentHasher, Error> DocumentHasher::clone() const {
  auto d = state_->digest.clone();
  if (!d) return std::unexpected(d.error());
  return DocumentHasher(std::unique_ptr<HasherState>(
      new HasherState{state_->key, state_->hash, std::move(*d), state_->salt}));
}

std::expected<std::vector<std::uint8_t>, Error> DocumentHasher::finish(
    std::uint32_t creationTime) && {
  const KeyMaterial& key = *state_->key;
  const KeyInfo& k = key.info;
  const bool v6 = k.version == 6;

  Bytes sub;
  sub.insert(sub.end(), {5, 0x80 | subpacket::CreationTime});
  putU32(sub, creationTime);
  if (!v6) {
    sub.insert(sub.end(), {9, 0x80 | subpacket::IssuerKeyId});
    for (int i = 7; i >= 0; --i) sub.push_back(static_cast<std::uint8_t>(k.keyId >> (8 * i)));
  }
  sub.push_back(static_cast<std::uint8_t>(2 + k.fingerprint.size()));
  sub.push_back(v6 ? 0x80 | subpacket::IssuerFingerprint : subpacket::IssuerFingerprint);
  sub.push_back(static_cast<std::uint8_t>(k.version));
  putBytes(sub, k.fingerprint);

  Bytes header{static_cast<std::uint8_t>(k.version), sigtype::Binary,
               static_cast<std::uint8_t>(k.algo), static_cast<std::uint8_t>(state_->hash)};
  if (v6)
    putU32(header, static_cast<std::uint32_t>(sub.size()));
  else
    putU16(header, static_cast<std::uint32_t>(sub.size()));
  putBytes(header, sub);

  Bytes trailer;
  appendTrailer(k.version, header, trailer);
  state_->digest.update(trailer);
  auto digest = state_->digest.finish();
  if (!digest) return std::unexpected(digest.error());
  auto fields = signDigest(key, state_->hash, *digest);
  if (!fields) return std::unexpected(fields.error());

  Bytes body = std::move(header);
  if (v6)
    putU32(body, 0);
  else
    putU16(body, 0);
  body.push_back((*digest)[0]);
  body.push_back((*digest)[1]);
  if (v6) {
    body.push_back(static_cast<std::uint8_t>(state_->salt.size()));
    putBytes(body, state_->salt);
  }
  writeSignatureFields(k.algo, *fields, body);

  Bytes packet{0xC2};
  putNewLength(packet, body.size());
  putBytes(packet, body);
  return packet;
}

std::expected<std::vector<std::uint8_t>, Error> signDocument(const SigningKey& key, HashAlgo hash,
                                                             std::span<const std::uint8_t> data,
                                                             std::uint32_t creationTime) {
  auto h = DocumentHasher::start(key, hash);
  if (!h) return std::unexpected(h.error());
  h->update(data);
  return std::move(*h).finish(creationTime);
}

}  // namespace tessaly::openpgp
