// The test keys under tests/fixtures/keys/ and their table keys.tsv, which
// holds what gpg and OpenPGP.js report for every key of every file.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sigtest {

inline std::string keyPath(const std::string& name) {
  return std::string(TESSALY_TEST_ROOT) + "/fixtures/keys/" + name;
}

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
  std::ifstream in(keyPath("keys.tsv"));
  std::vector<KeyRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
    if (f.size() < 10 || f[0] != file) continue;
    KeyRow r;
    r.file = f[0];
    r.cert = std::stoi(f[1]);
    r.role = f[2];
    r.version = std::stoi(f[3]);
    r.algo = std::stoi(f[4]);
    r.curve = f[6];
    r.fingerprint = lowerHex(f[7]);
    r.keyid = lowerHex(f[8]);
    r.secret = f[9];
    rows.push_back(r);
  }
  return rows;
}

inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace sigtest
