// The signature tests' view of the fixture keys: paths, and one file's rows
// of the key table with hex in lower case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../fixture_key_table.h"

namespace sigtest {

inline std::string keyPath(const std::string& name) { return fixturekeys::path(name); }

struct KeyRow {
  std::string file, role, curve, fingerprint, keyid, secret;  // hex in lower case
  int cert = 0, version = 0, algo = 0;
};

inline std::string lowerHex(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The rows of one key file, in the order of the key data.
inline std::vector<KeyRow> keyRows(const std::string& file) {
  std::vector<KeyRow> rows;
  for (const fixturekeys::Row& t : fixturekeys::table())
    if (t.file == file)
      rows.push_back({t.file, t.role, t.curve, lowerHex(t.fingerprint), lowerHex(t.keyId), t.secret,
                      t.cert, t.version, t.algo});
  return rows;
}

inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace sigtest
