/*
 * Each Error shares one immutable node, and node identity is what `is()` matches: `wrap` and
 * `MultiError::err` build new nodes whose `causes` hold the wrapped error or the members, and
 * `is()` walks that tree depth-first. `errnoText` turns the system description into the lower-case
 * form used in `sys` messages.
 */
#include "base/error.h"

#include <cctype>
#include <cstring>

namespace tessaly {

// Each error built from text gets a node of its own, so two errors with equal text are never
// `is()` each other.
Error::Error(std::string text)
    : node_(std::make_shared<const Node>(Node{std::move(text), {}})) {}

Error Error::wrap(std::string_view context, const Error& cause) {
  // Wrapping an empty error stays empty, so a caller can wrap a result without checking it first.
  if (!cause) return Error();
  std::string text(context);
  text += ": ";
  text += cause.text();
  return Error(std::make_shared<const Node>(Node{std::move(text), {cause}}));
}

Error Error::sys(std::string_view op, std::string_view path, int errnum) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += errnoText(errnum);
  return Error(std::move(text));
}

const std::string& Error::text() const {
  // The static empty string keeps the returned reference valid for an empty error.
  static const std::string empty;
  return node_ ? node_->text : empty;
}

bool Error::is(const Error& named) const {
  if (!node_ || !named.node_) return false;
  // Nodes are compared by pointer, not by text; the recursion then checks the wrapped causes or
  // the multi-error members.
  if (node_ == named.node_) return true;
  for (const Error& c : node_->causes)
    if (c.is(named)) return true;
  return false;
}

std::string errnoText(int errnum) {
  char buf[256];
  // GNU strerror_r returns a pointer that may or may not be buf.
  const char* s = strerror_r(errnum, buf, sizeof buf);
  std::string text(s);
  // Only the first letter is lowered, and only when the second is not upper case: "Permission
  // denied" becomes "permission denied", while text opening with an acronym keeps its case.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

void MultiError::add(const Error& e) {
  if (e) members_.push_back(e);
}

Error MultiError::err() const {
  if (members_.empty()) return Error();
  std::string text;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (i) text += '\n';
    text += members_[i].text();
  }
  // Keeping the members as causes lets `is()` find any of them through the joined error.
  return Error(std::make_shared<const Error::Node>(Error::Node{std::move(text), members_}));
}

}  // namespace tessaly
