// Names of algorithms for messages, and which algorithms can sign
// (RFC 9580 sections 9.1 and 9.5).
#include "base/format.h"
#include "openpgp/openpgp.h"

namespace tessaly::openpgp {

// An ID outside the enumerators skips every case, so 99 gives "unknown(99)".
std::string pubAlgoName(PubAlgo algo) {
  switch (algo) {
    case PubAlgo::RSA:
      return "RSA";
    case PubAlgo::RSAEncrypt:
      return "RSA (encrypt only)";
    case PubAlgo::RSASign:
      return "RSA (sign only)";
    case PubAlgo::Elgamal:
      return "Elgamal";
    case PubAlgo::DSA:
      return "DSA";
    case PubAlgo::ECDH:
      return "ECDH";
    case PubAlgo::ECDSA:
      return "ECDSA";
    case PubAlgo::EdDSALegacy:
      return "EdDSA";
    case PubAlgo::X25519:
      return "X25519";
    case PubAlgo::X448:
      return "X448";
    case PubAlgo::Ed25519:
      return "Ed25519";
    case PubAlgo::Ed448:
      return "Ed448";
  }
  return format("unknown(%d)", static_cast<int>(algo));
}

// Not every ID has a case here: 4 to 7 and 13 are absent, so 13 yields "unknown(13)".
std::string hashAlgoName(HashAlgo algo) {
  switch (algo) {
    case HashAlgo::MD5:
      return "MD5";
    case HashAlgo::SHA1:
      return "SHA1";
    case HashAlgo::RIPEMD160:
      return "RIPEMD160";
    case HashAlgo::SHA256:
      return "SHA256";
    case HashAlgo::SHA384:
      return "SHA384";
    case HashAlgo::SHA512:
      return "SHA512";
    case HashAlgo::SHA224:
      return "SHA224";
    case HashAlgo::SHA3_256:
      return "SHA3-256";
    case HashAlgo::SHA3_512:
      return "SHA3-512";
  }
  return format("unknown(%d)", static_cast<int>(algo));
}

bool pubAlgoCanSign(PubAlgo algo) {
  switch (algo) {
    case PubAlgo::RSA:
    case PubAlgo::RSASign:
    case PubAlgo::DSA:
    case PubAlgo::ECDSA:
    case PubAlgo::EdDSALegacy:
    case PubAlgo::Ed25519:
    case PubAlgo::Ed448:
      return true;
    // RSAEncrypt, Elgamal, ECDH, X25519, X448 and any unknown ID return false. For these,
    // parseKeyPacket builds no OpenSSL key.
    default:
      return false;
  }
}

// Two lower-case hex digits per octet, so a v4 key gives 40 characters and a v6 key gives 64.
std::string fingerprintHex(const KeyInfo& key) { return hexLower(key.fingerprint); }

}  // namespace tessaly::openpgp
