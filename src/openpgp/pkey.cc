// OpenSSL keys and public-key operations.
//
// Keys are built with EVP_PKEY_fromdata from the OpenPGP parameters; secret
// BIGNUMs are allocated with BN_secure_new (OpenSSL's secure heap when the
// program set one up) and every intermediate buffer is cleansed. Each call
// makes its own EVP_PKEY_CTX / EVP_MD_CTX, so one EVP_PKEY is shared
// read-only by any number of threads.
//
// Signature encodings (RFC 9580 section 5.2.3): RSA one MPI; DSA and ECDSA
// the MPIs r and s (OpenSSL speaks DER, converted here both ways); legacy
// EdDSA the MPIs R and S (RFC 9580 section 5.2.3.3, native 32-octet halves);
// Ed25519 64 octets and Ed448 114 octets. EdDSA signs the digest as its
// message, Ed448 with an empty context (section 5.2.3.4). OpenSSL truncates
// the digest to the group order for ECDSA and to q for DSA, as FIPS 186
// and RFC 9580 section 5.2.3.2 require.
#include "openpgp/pkey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include <algorithm>

#include "base/format.h"
#include "openpgp/digest.h"

namespace tessaly::openpgp {

namespace {

// OpenSSL objects owned by unique_ptr, freed by their own free function.
template <class T, auto Free>
struct Deleter {
  // Deleter calls the free function fixed at compile time, so it is an empty type, and each Owned
  // object is freed on every return path, including the early error returns below.
  void operator()(T* p) const { Free(p); }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;
using BnPtr = Owned<BIGNUM, BN_clear_free>;
using PctxPtr = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdctxPtr = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

// Reads big-endian octets into a BIGNUM. When `secure` is set, the BIGNUM comes from BN_secure_new
// for secret values. The result is an empty pointer when allocation or conversion fails, so
// callers test the pointer itself. On a failed conversion the partly set value is cleared and
// freed first.
BnPtr bn(const Bytes& b, bool secure = false) {
  BIGNUM* v = secure ? BN_secure_new() : BN_new();
  if (v && !BN_bin2bn(b.data(), static_cast<int>(b.size()), v)) {
    BN_clear_free(v);
    v = nullptr;
  }
  return BnPtr(v);
}

// Maps the OpenPGP curve names accepted here to OpenSSL group names and gives nullptr for any
// other curve. kindOf turns that nullptr into an error, so pushPublic never hands a null name to
// OpenSSL.
const char* groupName(const std::string& curve) {
  if (curve == "nistp256") return "prime256v1";
  if (curve == "nistp384") return "secp384r1";
  if (curve == "nistp521") return "secp521r1";
  if (curve == "brainpoolP256r1") return "brainpoolP256r1";
  if (curve == "brainpoolP384r1") return "brainpoolP384r1";
  if (curve == "brainpoolP512r1") return "brainpoolP512r1";
  if (curve == "secp256k1") return "secp256k1";
  return nullptr;
}

// OpenSSL's key type name, and for EdDSA the raw public key octets.
struct Kind {
  // Set on every successful path of kindOf and passed by fromData to EVP_PKEY_CTX_new_from_name as
  // the key type.
  const char* type = nullptr;
  // For legacy EdDSA the 0x40 prefix is already removed. Its size also tells makePrivatePkey how
  // long the native secret key must be.
  Bytes rawPublic;  // EdDSA only
};

// Picks the OpenSSL key type and checks what that choice needs: an ECDSA curve that groupName
// knows, and a legacy EdDSA point of the right size and prefix. Any algorithm not listed fails
// with an error that names it, before any OpenSSL object is made.
std::expected<Kind, Error> kindOf(const KeyParams& p) {
  Kind k;
  switch (p.algo) {
    case PubAlgo::RSA:
    case PubAlgo::RSASign:
    case PubAlgo::RSAEncrypt:
      k.type = "RSA";
      break;
    case PubAlgo::DSA:
      k.type = "DSA";
      break;
    case PubAlgo::ECDSA:
      if (!groupName(p.curve)) return std::unexpected(Error("unsupported ECDSA curve " + p.curve));
      k.type = "EC";
      break;
    case PubAlgo::EdDSALegacy: {
      // The point is 0x40 followed by the native public key.
      const Bytes& pt = p.fields[0];
      // Any curve name other than ed25519 is taken as Ed448, with 57-octet keys. For example, an
      // ed25519 point must be 33 octets: the 0x40 prefix plus 32.
      std::size_t size = p.curve == "ed25519" ? 32 : 57;
      if (pt.size() != size + 1 || pt[0] != 0x40)
        return std::unexpected(Error("malformed EdDSA public point"));
      k.type = size == 32 ? "ED25519" : "ED448";
      k.rawPublic.assign(pt.begin() + 1, pt.end());
      break;
    }
    case PubAlgo::Ed25519:
      k.type = "ED25519";
      k.rawPublic = p.fields[0];
      break;
    case PubAlgo::Ed448:
      k.type = "ED448";
      k.rawPublic = p.fields[0];
      break;
    default:
      return std::unexpected(
          Error(format("public-key algorithm %s cannot sign", pubAlgoName(p.algo))));
  }
  return k;
}

// Converts the builder's parameters into an EVP_PKEY of the named type. `selection` chooses
// between importing only the public parts and importing a full key pair. The params array and the
// context are freed on return, and the key is returned with EVP_PKEY_free as its deleter.
std::expected<PkeyPtr, Error> fromData(const char* type, OSSL_PARAM_BLD* bld, int selection) {
  Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(bld));
  if (!params) return std::unexpected(sslError("OSSL_PARAM_BLD_to_param"));
  PctxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY* pkey = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, selection, params.get()) != 1)
    return std::unexpected(sslError(format("invalid %s key", type)));
  return PkeyPtr(pkey, EVP_PKEY_free);
}

// The public parameters common to the public and the private key.
bool pushPublic(OSSL_PARAM_BLD* bld, const KeyParams& p, const Kind& k, std::vector<BnPtr>& keep) {
  // Each BIGNUM is stored in `keep`, which the caller holds until after fromData, so every pushed
  // value outlives the builder's use of it. A failed conversion leaves a null entry, and the &&
  // then stops the push.
  auto pushBn = [&](const char* name, const Bytes& b) {
    keep.push_back(bn(b));
    return keep.back() && OSSL_PARAM_BLD_push_BN(bld, name, keep.back().get());
  };
  switch (p.algo) {
    case PubAlgo::RSA:
    case PubAlgo::RSASign:
    case PubAlgo::RSAEncrypt:
      return pushBn(OSSL_PKEY_PARAM_RSA_N, p.fields[0]) &&
             pushBn(OSSL_PKEY_PARAM_RSA_E, p.fields[1]);
    case PubAlgo::DSA:
      return pushBn(OSSL_PKEY_PARAM_FFC_P, p.fields[0]) &&
             pushBn(OSSL_PKEY_PARAM_FFC_Q, p.fields[1]) &&
             pushBn(OSSL_PKEY_PARAM_FFC_G, p.fields[2]) &&
             pushBn(OSSL_PKEY_PARAM_PUB_KEY, p.fields[3]);
    // The public point octets go to OpenSSL unchanged. groupName cannot be null here because
    // kindOf has already rejected unknown curves.
    case PubAlgo::ECDSA:
      return OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, groupName(p.curve),
                                             0) &&
             OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, p.fields[0].data(),
                                              p.fields[0].size());
    // All three EdDSA forms use the raw public key that kindOf extracted; p.fields is not read
    // here.
    default:
      return OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, k.rawPublic.data(),
                                              k.rawPublic.size());
  }
}

// Drops leading zero octets, since MPI values carry none. For example, 00 00 7F 01 becomes 7F 01,
// and an all-zero input gives empty bytes.
Bytes stripZeros(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] == 0) ++i;
  return Bytes(p + i, p + n);
}

// DER: SEQUENCE { INTEGER r, INTEGER s } <-> the two MPI values.
void derLength(Bytes& out, std::size_t len) {
  // Three definite-length forms: below 128 in one octet, up to 255 as 0x81 plus one octet,
  // otherwise 0x82 plus two octets. For example, 200 is written as 81 C8.
  if (len < 128) {
    out.push_back(static_cast<std::uint8_t>(len));
  } else if (len < 256) {
    out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(len));
  } else {
    out.push_back(0x82);
    putU16(out, static_cast<std::uint32_t>(len));
  }
}

// DER integers are signed, so a value whose top bit is set gets a leading zero to stay positive.
// An empty value becomes the single octet 0, because an INTEGER needs at least one content octet.
// For example, 80 01 becomes 02 03 00 80 01.
Bytes derInteger(const Bytes& v) {
  Bytes body;
  if (v.empty() || (v[0] & 0x80)) body.push_back(0);
  putBytes(body, v);
  Bytes out{0x02};
  derLength(out, body.size());
  putBytes(out, body);
  return out;
}

// Builds the SEQUENCE that EVP_PKEY_verify expects for DSA and ECDSA from the two MPI fields, r
// first.
Bytes toDer(const Bytes& r, const Bytes& s) {
  Bytes ir = derInteger(r), is = derInteger(s);
  Bytes out{0x30};
  derLength(out, ir.size() + is.size());
  putBytes(out, ir);
  putBytes(out, is);
  return out;
}

// Accepts the same three length forms that derLength writes; any other first octet fails. A length
// cut off by the end of the input fails through rd.failed().
bool readDerLength(ByteReader& rd, std::size_t& len) {
  std::uint8_t o = rd.u8();
  if (o < 128) {
    len = o;
  } else if (o == 0x81) {
    len = rd.u8();
  } else if (o == 0x82) {
    len = rd.u16();
  } else {
    return false;
  }
  return !rd.failed();
}

// Reads OpenSSL's DER signature back into r and s, in that order. Each INTEGER body is stripped of
// leading zeros, including the sign octet that DER adds before a set top bit, so r and s come out
// in MPI form.
bool fromDer(ByteView der, Bytes& r, Bytes& s) {
  ByteReader rd(der);
  std::size_t len = 0;
  if (rd.u8() != 0x30 || !readDerLength(rd, len)) return false;
  for (Bytes* out : {&r, &s}) {
    if (rd.u8() != 0x02 || !readDerLength(rd, len)) return false;
    ByteView v = rd.take(len);
    if (rd.failed()) return false;
    *out = stripZeros(v.data(), v.size());
  }
  return true;
}

// These three forms are signed and verified through EVP_DigestSign and EVP_DigestVerify, with the
// digest as the message. Every other algorithm uses EVP_PKEY_sign and EVP_PKEY_verify on the
// digest.
bool isEdDSA(PubAlgo a) {
  return a == PubAlgo::EdDSALegacy || a == PubAlgo::Ed25519 || a == PubAlgo::Ed448;
}

// Left-pads `v` with zeros to `size` octets (a no-op when longer).
Bytes padLeft(const Bytes& v, std::size_t size) {
  // For example, a 31-octet value padded to 32 gains one leading zero. Callers check the length
  // first wherever a longer value must fail.
  if (v.size() >= size) return v;
  Bytes out(size - v.size(), 0);
  putBytes(out, v);
  return out;
}

}  // namespace

// Builds a public-only key: kindOf picks the type, pushPublic supplies the parameters, and
// fromData imports them with EVP_PKEY_PUBLIC_KEY. `keep` lives until the return, so the BIGNUMs
// stay valid through fromData.
std::expected<PkeyPtr, Error> makePublicPkey(const KeyParams& p) {
  auto kind = kindOf(p);
  if (!kind) return std::unexpected(kind.error());
  Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> bld(OSSL_PARAM_BLD_new());
  std::vector<BnPtr> keep;
  if (!bld || !pushPublic(bld.get(), p, *kind, keep))
    return std::unexpected(sslError("key parameters"));
  return fromData(kind->type, bld.get(), EVP_PKEY_PUBLIC_KEY);
}

// The Cleanse guard's destructor wipes every caller-owned secret buffer when the function exits,
// whether it returns a key or an error.
std::expected<PkeyPtr, Error> makePrivatePkey(const KeyParams& p, std::vector<Bytes>& secret) {
  struct Cleanse {
    std::vector<Bytes>& v;
    ~Cleanse() {
      for (auto& b : v)
        if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
    }
  } cleanse{secret};
  auto kind = kindOf(p);
  if (!kind) return std::unexpected(kind.error());
  Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> bld(OSSL_PARAM_BLD_new());
  std::vector<BnPtr> keep;
  if (!bld || !pushPublic(bld.get(), p, *kind, keep))
    return std::unexpected(sslError("key parameters"));
  // Takes ownership of a secure BIGNUM that is already built. A null one, from a failed bn call,
  // makes the push fail and sets ok to false.
  auto pushSecret = [&](const char* name, BnPtr v) {
    keep.push_back(std::move(v));
    return keep.back() && OSSL_PARAM_BLD_push_BN(bld.get(), name, keep.back().get());
  };
  bool ok = true;
  switch (p.algo) {
    case PubAlgo::RSA:
    case PubAlgo::RSASign:
    case PubAlgo::RSAEncrypt: {
      // OpenPGP gives d, p, q and u = p^-1 mod q. OpenSSL wants its first
      // factor's CRT coefficient q'^-1 mod p', so OpenPGP's q is OpenSSL's
      // first factor and p its second; then u is exactly that coefficient.
      BnPtr d = bn(secret[0], true), pp = bn(secret[1], true), q = bn(secret[2], true),
            u = bn(secret[3], true);
      // A secure BN_CTX keeps the temporaries of the modulus check and of the CRT computation in
      // the secure heap too.
      Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_secure_new());
      BnPtr n = bn(p.fields[0]), prod(BN_new()), pm1(BN_secure_new()), qm1(BN_secure_new()),
            dp(BN_secure_new()), dq(BN_secure_new());
      if (!d || !pp || !q || !u || !ctx || !n || !prod || !pm1 || !qm1 || !dp || !dq)
        return std::unexpected(sslError("RSA secret key"));
      // The factors must multiply to the public modulus.
      if (BN_is_zero(pp.get()) || BN_is_zero(q.get()) ||
          !BN_mul(prod.get(), pp.get(), q.get(), ctx.get()) || BN_cmp(prod.get(), n.get()) != 0)
        return std::unexpected(
            Error("invalid RSA secret key: the factors do not match the modulus"));
      // Each CRT exponent is d mod (factor - 1). OpenSSL's first factor is OpenPGP's q, so
      // exponent1 is d mod (q-1), held in dp, and exponent2 is d mod (p-1), held in dq. The
      // variable names follow OpenPGP's letters.
      ok = BN_sub(pm1.get(), pp.get(), BN_value_one()) &&
           BN_sub(qm1.get(), q.get(), BN_value_one()) &&
           BN_mod(dq.get(), d.get(), pm1.get(), ctx.get()) &&
           BN_mod(dp.get(), d.get(), qm1.get(), ctx.get());
      // Each pushSecret moves its BIGNUM into `keep`, so these locals are null afterwards.
      ok = ok && pushSecret(OSSL_PKEY_PARAM_RSA_D, std::move(d)) &&
           pushSecret(OSSL_PKEY_PARAM_RSA_FACTOR1, std::move(q)) &&
           pushSecret(OSSL_PKEY_PARAM_RSA_FACTOR2, std::move(pp)) &&
           pushSecret(OSSL_PKEY_PARAM_RSA_EXPONENT1, std::move(dp)) &&
           pushSecret(OSSL_PKEY_PARAM_RSA_EXPONENT2, std::move(dq)) &&
           pushSecret(OSSL_PKEY_PARAM_RSA_COEFFICIENT1, std::move(u));
      break;
    }
    case PubAlgo::DSA:
    case PubAlgo::ECDSA:
      // DSA and ECDSA each take the single secret MPI as the private value, allocated in secure
      // memory.
      ok = pushSecret(OSSL_PKEY_PARAM_PRIV_KEY, bn(secret[0], true));
      break;
    default: {
      // EdDSA: the native secret key; a legacy MPI lost its leading zeros.
      std::size_t size = kind->rawPublic.size();
      // The secret may not be longer than the public key, for example 32 octets for Ed25519.
      if (secret[0].size() > size) return std::unexpected(Error("invalid EdDSA secret key size"));
      Bytes raw = padLeft(secret[0], size);
      ok = OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, raw.data(),
                                            raw.size());
      // This branch returns on its own so that `raw`, a plain copy of the secret, is cleansed
      // after fromData has used it and before the function returns.
      auto made = ok ? fromData(kind->type, bld.get(), EVP_PKEY_KEYPAIR)
                     : std::expected<PkeyPtr, Error>(std::unexpected(sslError("key parameters")));
      OPENSSL_cleanse(raw.data(), raw.size());
      return made;
    }
  }
  // A false ok here means a failed CRT step or a failed push.
  if (!ok) return std::unexpected(sslError("secret key parameters"));
  return fromData(kind->type, bld.get(), EVP_PKEY_KEYPAIR);
}

// Signs only with key.priv. The fields come back in the form that writeSignatureFields and
// verifyDigest expect: MPI values without leading zeros, or the raw octet string for Ed25519 and
// Ed448.
std::expected<std::vector<Bytes>, Error> signDigest(const KeyMaterial& key, HashAlgo hash,
                                                    ByteView digest) {
  EVP_PKEY* pkey = key.priv.get();
  if (!pkey) return std::unexpected(Error("no usable secret key material"));
  const PubAlgo algo = key.params.algo;
  std::vector<Bytes> out;
  if (isEdDSA(algo)) {
    MdctxPtr md(EVP_MD_CTX_new());
    std::size_t len = 0;
    // The first EVP_DigestSign call, with a null buffer, only reports the length. The second call
    // writes the signature, and the resize keeps the length that call actually reported.
    if (!md ||
        EVP_DigestSignInit_ex(md.get(), nullptr, nullptr, nullptr, nullptr, pkey, nullptr) != 1 ||
        EVP_DigestSign(md.get(), nullptr, &len, digest.data(), digest.size()) != 1)
      return std::unexpected(sslError("EdDSA signing"));
    Bytes sig(len);
    if (EVP_DigestSign(md.get(), sig.data(), &len, digest.data(), digest.size()) != 1)
      return std::unexpected(sslError("EdDSA signing"));
    sig.resize(len);
    if (algo == PubAlgo::EdDSALegacy) {
      // Legacy EdDSA splits the native signature into equal halves R and S, for example 64 octets
      // into two of 32. Each half is stripped to MPI form, and verifyDigest pads them back.
      std::size_t half = sig.size() / 2;
      out.push_back(stripZeros(sig.data(), half));
      out.push_back(stripZeros(sig.data() + half, half));
    } else {
      out.push_back(std::move(sig));
    }
    return out;
  }
  PctxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1) return std::unexpected(sslError("signing"));
  // Only RSA and RSASign get PKCS#1 v1.5 padding and the hash set on the context, so OpenSSL wraps
  // the digest in the DigestInfo for `hash`.
  const bool rsa = algo == PubAlgo::RSA || algo == PubAlgo::RSASign;
  if (rsa && (EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
              EVP_PKEY_CTX_set_signature_md(ctx.get(), evpMdOf(hash)) != 1))
    return std::unexpected(sslError("RSA signing with " + hashAlgoName(hash)));
  std::size_t len = 0;
  if (EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) != 1)
    return std::unexpected(sslError("signing"));
  Bytes sig(len);
  if (EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()) != 1)
    return std::unexpected(sslError(format("%s signing", pubAlgoName(algo))));
  sig.resize(len);
  // An RSA signature is as long as the modulus, so its leading zeros are stripped for MPI form.
  // DSA and ECDSA signatures come back as DER and are split into r and s.
  if (rsa) {
    out.push_back(stripZeros(sig.data(), sig.size()));
  } else {
    Bytes r, s;
    if (!fromDer(sig, r, s))
      return std::unexpected(Error("signing: malformed DER signature from OpenSSL"));
    out.push_back(std::move(r));
    out.push_back(std::move(s));
  }
  return out;
}

// Returns false alike for a missing public key, a wrong field count, an oversized field or any
// OpenSSL failure, with no reason given.
bool verifyDigest(const KeyMaterial& key, HashAlgo hash, ByteView digest,
                  const std::vector<Bytes>& fields) {
  EVP_PKEY* pkey = key.pub.get();
  if (!pkey) return false;
  const PubAlgo algo = key.params.algo;
  bool ok = false;
  if (isEdDSA(algo)) {
    Bytes sig;
    if (algo == PubAlgo::EdDSALegacy) {
      // Each half is padded back to the native size, 32 octets for ed25519 and 57 otherwise, and R
      // and S are joined. For example, a 31-octet R gains one zero octet.
      std::size_t half = key.params.curve == "ed25519" ? 32 : 57;
      if (fields.size() != 2 || fields[0].size() > half || fields[1].size() > half) return false;
      sig = padLeft(fields[0], half);
      putBytes(sig, padLeft(fields[1], half));
    } else {
      if (fields.size() != 1) return false;
      sig = fields[0];
    }
    MdctxPtr md(EVP_MD_CTX_new());
    ok =
        md &&
        EVP_DigestVerifyInit_ex(md.get(), nullptr, nullptr, nullptr, nullptr, pkey, nullptr) == 1 &&
        EVP_DigestVerify(md.get(), sig.data(), sig.size(), digest.data(), digest.size()) == 1;
  } else {
    PctxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    const bool rsa = algo == PubAlgo::RSA || algo == PubAlgo::RSASign;
    Bytes sig;
    if (rsa) {
      if (fields.size() != 1) return false;
      // EVP_PKEY_get_size gives the modulus length in octets. The MPI may be shorter by its
      // stripped leading zeros, which padLeft restores to full length.
      std::size_t size = static_cast<std::size_t>(EVP_PKEY_get_size(pkey));
      if (fields[0].size() > size) return false;
      sig = padLeft(fields[0], size);
    } else {
      if (fields.size() != 2) return false;
      sig = toDer(fields[0], fields[1]);
    }
    const EVP_MD* md = evpMdOf(hash);
    ok = ctx && md && EVP_PKEY_verify_init(ctx.get()) == 1 &&
         (!rsa || (EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
                   EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1)) &&
         EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), digest.data(), digest.size()) == 1;
  }
  // A rejected signature is an ordinary false result, so OpenSSL's error queue is cleared to leave
  // no entries behind on this thread.
  ERR_clear_error();
  return ok;
}

// Ed25519 and Ed448 fields are written as raw octets; the others as MPIs, each a two-octet bit
// count followed by the value. The count is 8 bits for each octet after the first, plus the
// significant bits of the first octet. For example, 01 00 gives 8 + 1 = 9. This relies on the
// value having no leading zero octet, which stripZeros ensures.
void writeSignatureFields(PubAlgo algo, const std::vector<Bytes>& fields, Bytes& out) {
  if (algo == PubAlgo::Ed25519 || algo == PubAlgo::Ed448) {
    for (const auto& f : fields) putBytes(out, f);
    return;
  }
  for (const auto& f : fields) {
    unsigned bits = f.empty() ? 0 : static_cast<unsigned>(f.size() - 1) * 8;
    if (!f.empty())
      for (std::uint8_t top = f[0]; top; top >>= 1) ++bits;
    putU16(out, bits);
    putBytes(out, f);
  }
}

}  // namespace tessaly::openpgp
