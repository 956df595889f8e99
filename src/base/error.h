// Errors as values.
//
// An Error is either empty (success) or carries a text with its context,
// such as "open /srv/dist/a: permission denied". Errors are cheap to copy
// (they share one immutable node), which also gives named errors their
// identity: ErrNoHashers and friends are single nodes created once, and
// `is()` compares nodes, following the chain of wrapped causes.
//
// MultiError gathers member errors in order and joins their texts with a
// line feed; absent members are dropped, and an empty MultiError turns into
// no error at all, so a caller never sees a multi-error without members.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class Error {
 public:
  Error() = default;
  explicit Error(std::string text);

  // Wraps `cause` under a context: text "context: cause". `is()` sees through it.
  static Error wrap(std::string_view context, const Error& cause);

  // A failed system call: "op path: reason", reason in the lower-case form
  // ("permission denied", "no space left on device").
  static Error sys(std::string_view op, std::string_view path, int errnum);

  explicit operator bool() const { return node_ != nullptr; }
  bool ok() const { return node_ == nullptr; }
  const std::string& text() const;

  // True when this error is `named`, or wraps it (at any depth), or is a
  // multi-error that holds it as a member.
  bool is(const Error& named) const;

  bool operator==(const Error&) const = delete;

 private:
  friend class MultiError;
  struct Node {
    std::string text;
    std::vector<Error> causes;  // wrapped cause, or the members of a multi-error
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// The lower-case system description of an errno value ("no such file or directory").
std::string errnoText(int errnum);

class MultiError {
 public:
  MultiError() = default;

  // Adding an absent error does nothing.
  void add(const Error& e);
  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const std::vector<Error>& members() const { return members_; }

  // No error when there are no members; otherwise one error whose text is the
  // members' texts joined by "\n".
  Error err() const;

 private:
  std::vector<Error> members_;
};

}  // namespace tessaly
