// The parsed form of one transferable key (RFC 9580 sections 10.1 and
// 10.2): the primary key with its direct-key signatures and revocations,
// the user IDs and user attributes with their self-certifications and
// revocations, and the subkeys with their binding signatures and
// revocations. Only signatures made by the primary key itself (or, for the
// primary-key binding, by the subkey) that verify are kept, so the
// validity questions at a given time (validity.cc) read verified data only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "openpgp/key_packet.h"
#include "openpgp/packets.h"
#include "openpgp/signature.h"

namespace tessaly::openpgp {

struct UserIdEntry {
  Bytes data;
  bool attribute = false;
  std::vector<Signature> certifications;  // valid self-certifications (0x10-0x13)
  std::vector<Signature> revocations;     // valid certification revocations (0x30)
};

struct SubkeyBinding {
  Signature sig;
  bool backSigned = false;  // a valid embedded primary-key binding (0x19) by the subkey
};

struct SubkeyEntry {
  std::shared_ptr<const KeyMaterial> key;
  std::vector<SubkeyBinding> bindings;  // valid subkey binding signatures (0x18)
  std::vector<Signature> revocations;   // valid subkey revocations (0x28)
};

struct CertData {
  std::shared_ptr<const KeyMaterial> primary;
  std::vector<Signature> directSigs;   // valid direct-key signatures (0x1F)
  std::vector<Signature> revocations;  // valid key revocations (0x20)
  std::vector<UserIdEntry> userIds;
  std::vector<SubkeyEntry> subkeys;

  // What Cert's queries return.
  std::vector<KeyInfo> subkeyInfos;
  std::vector<std::string> userIdTexts;
};

// Builds one transferable key from its packets (the first is the primary
// key packet). Unknown non-critical packets, trust, marker and padding
// packets are skipped; subkeys with unsupported algorithms are left out.
std::expected<std::shared_ptr<const CertData>, Error> buildCert(std::span<const Packet> packets);

}  // namespace tessaly::openpgp
