// Helpers shared by the OpenPGP layer's tests: fixture paths and file
// reading, the fixture table written by tests/fixtures/make-keys.sh, and a
// small shell runner for the peers (gpg, sqop, node).
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fixture_key_table.h"

namespace tessaly::openpgp::testing {

inline std::string fixturePath(const std::string& name) { return fixturekeys::path(name); }

inline std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> fixture(const std::string& name) {
  return readFile(fixturePath(name));
}

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

using TableRow = fixturekeys::Row;
inline std::vector<TableRow> readTable() { return fixturekeys::table(); }

// Key ID (index 0: the primary key, n: the nth subkey) or fingerprint of
// the first certificate of a fixture file, as the table gives them.
inline std::string tableKeyId(const std::string& file, std::size_t index,
                              bool fingerprint = false) {
  std::size_t seen = 0;
  for (const auto& r : readTable()) {
    if (r.file != file || r.cert != 0) continue;
    if (seen++ == index) return fingerprint ? r.fingerprint : r.keyId;
  }
  return "no key " + std::to_string(index) + " in " + file;
}

// `text` with "{P}" replaced by the primary key's ID and "{S1}", "{S2}", ...
// by the subkeys' IDs of `file`.
inline std::string expandIds(const std::string& file, std::string text) {
  for (std::size_t i = 0; i < 8; ++i) {
    const std::string mark = i == 0 ? "{P}" : "{S" + std::to_string(i) + "}";
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), tableKeyId(file, i));
  }
  return text;
}

inline std::string upperHex(const std::vector<std::uint8_t>& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (auto v : b) {
    s += d[v >> 4];
    s += d[v & 15];
  }
  return s;
}

inline std::string keyIdHex(std::uint64_t id) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(id));
  return buf;
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace tessaly::openpgp::testing
