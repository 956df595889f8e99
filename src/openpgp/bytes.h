// Bounds-checked reading of big-endian wire fields, shared by the armor,
// packet, key and signature readers of this layer.
//
// Hostile key files are normal input, so every read checks the bytes left
// before it touches them; a failed read sets a sticky flag and returns
// zeros, and the caller turns the flag into one error at a convenient point
// instead of testing every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessaly::openpgp {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  bool failed() const { return failed_; }
  std::size_t left() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ == data_.size(); }
  std::size_t pos() const { return pos_; }

  std::uint8_t u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }
  std::uint16_t u16() {
    if (!need(2)) return 0;
    std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = (std::uint32_t{data_[pos_]} << 24) | (std::uint32_t{data_[pos_ + 1]} << 16) |
                      (std::uint32_t{data_[pos_ + 2]} << 8) | std::uint32_t{data_[pos_ + 3]};
    pos_ += 4;
    return v;
  }
  // A view of the next n bytes (empty and failed when fewer are left).
  ByteView take(std::size_t n) {
    if (!need(n)) return {};
    ByteView v = data_.subspan(pos_, n);
    pos_ += n;
    return v;
  }
  ByteView rest() { return take(left()); }

 private:
  bool need(std::size_t n) {
    if (failed_ || n > left()) {
      failed_ = true;
      return false;
    }
    return true;
  }
  ByteView data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

inline void putU16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void putU32(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void putBytes(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }

}  // namespace tessaly::openpgp
