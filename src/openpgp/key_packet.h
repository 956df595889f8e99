// Key packets (RFC 9580 sections 5.5.2 and 5.5.3): the public fields of
// version 4 and 6 keys for every algorithm we read, fingerprints and key
// IDs (section 5.5.4), and the secret part: cleartext (with the version-4
// checksum verified), passphrase-protected, or a stub. Secret material of
// signing algorithms becomes an OpenSSL key; the parsed secret octets are
// cleansed right after.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "openpgp/bytes.h"
#include "openpgp/openpgp.h"

struct evp_pkey_st;

namespace tessaly::openpgp {

// Public-key fields in wire order: MPI values (leading zero octets
// stripped) or fixed-size octet strings for algorithms 25-28. For ECDSA,
// ECDH and legacy EdDSA the first field is the encoded point (the OID
// gives `curve`).
struct KeyParams {
  PubAlgo algo = PubAlgo::RSA;
  std::string curve;
  std::vector<Bytes> fields;
};

using PkeyPtr = std::shared_ptr<evp_pkey_st>;

struct KeyMaterial {
  KeyInfo info;
  Bytes publicBody;  // the public key packet body: what fingerprints and signatures hash
  KeyParams params;
  PkeyPtr pub;   // for verifying; null for algorithms that cannot sign
  PkeyPtr priv;  // cleartext secret material of a signing algorithm; else null
};

// Parses the body of a public or secret key (or subkey) packet.
std::expected<std::shared_ptr<KeyMaterial>, Error> parseKeyPacket(ByteView body, bool secret,
                                                                  bool primary);

// Largest MPI we accept, in bits: OpenSSL's own limit for RSA moduli.
inline constexpr unsigned kMaxMpiBits = 16384;

// Reads one MPI (RFC 9580 section 3.2); leading zero octets are stripped.
// Sets the reader's failure flag or returns false on an absurd size.
bool readMpi(ByteReader& r, Bytes& out);

}  // namespace tessaly::openpgp
