// The bridge from OpenPGP key and signature fields to OpenSSL: EVP_PKEY
// objects built with EVP_PKEY_fromdata from the key's own parameters, and
// signing and verifying of a digest for every signing algorithm (RSA
// PKCS#1 v1.5, DSA, ECDSA, legacy EdDSA, Ed25519, Ed448). This file and
// its .cc are the only ones that include OpenSSL's public-key headers.
#pragma once

#include <expected>
#include <vector>

#include "base/error.h"
#include "openpgp/key_packet.h"

namespace tessaly::openpgp {

std::expected<PkeyPtr, Error> makePublicPkey(const KeyParams& params);
// `secret` holds the secret fields in wire order; they are cleansed here.
std::expected<PkeyPtr, Error> makePrivatePkey(const KeyParams& params, std::vector<Bytes>& secret);

// Signs `digest` (made with `hash`) and returns the algorithm-specific
// signature fields: MPI values for RSA, DSA, ECDSA and legacy EdDSA, one
// octet string for Ed25519 and Ed448 (RFC 9580 section 5.2.3).
std::expected<std::vector<Bytes>, Error> signDigest(const KeyMaterial& key, HashAlgo hash,
                                                    ByteView digest);

// True when `fields` are a valid signature of `digest` by `key`.
bool verifyDigest(const KeyMaterial& key, HashAlgo hash, ByteView digest,
                  const std::vector<Bytes>& fields);

// Fields of a signature of this algorithm, written in wire form.
void writeSignatureFields(PubAlgo algo, const std::vector<Bytes>& fields, Bytes& out);

}  // namespace tessaly::openpgp
