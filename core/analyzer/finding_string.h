// The texts of a Finding (id, title, description, recommendation). Most are
// the fixed texts of an analyzer's output contract, which live as long as the
// process: a finding views those instead of copying them, and owns only what
// is made at run time (a title filled with a count, a text read from Python).
//
// The cheap spelling is the short one. A literal or a StaticText is viewed,
// and only a constant can be viewed; text made at run time is copied or moved
// in, and only when asked for by name:
//
//   f.title = "Pipeline has no sink/output";            // views, no allocation
//   f.title = kTexts.title;                             // a StaticText: views too
//   f.title = FindingString(fill_in("{} sinks", n));    // takes a std::string over (one copy)
//   f.title = FindingString::copy(name);                // copies any run-time text
//   f.title = FindingString(std::move(block));          // takes a written TextBlock over
//   f.title = name;                                     // does not compile
//
// Copies are deep in meaning: an owned text is copied, a view of a fixed text
// is copied as a view. Immutable once made; a const FindingString may be read
// from several threads at once.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace dadeduzevov {

// A view of text with static storage duration: a string literal, or text in
// a constexpr table. Made from std::nullopt it holds no text at all (a fixed
// finding without a recommendation); has_value() tells the two apart. A text
// always ends before its first NUL, where its literal ends.
class StaticText {
 public:
  constexpr StaticText() noexcept = default;
  // consteval: a pointer to anything but static storage is not a constant.
  consteval StaticText(const char* text) : text_(text) {}
  consteval StaticText(std::nullopt_t) : text_() {}

  constexpr bool has_value() const noexcept { return text_.data() != nullptr; }
  constexpr std::string_view view() const noexcept { return text_; }
  constexpr operator std::string_view() const noexcept { return text_; }

 private:
  std::string_view text_ = "";
};

// One block of the heap holding a text's size and then its bytes: an owned
// text in a single allocation. Move-only; a default one holds no block.
class TextBlock {
 public:
  TextBlock() noexcept = default;
  // A block for `size` bytes, left for the caller to write through data().
  explicit TextBlock(std::size_t size);
  [[nodiscard]] static TextBlock copy(std::string_view text);

  explicit operator bool() const noexcept { return block_ != nullptr; }
  // Precondition for both: the block exists.
  char* data() noexcept { return block_.get() + kHeader; }
  std::string_view view() const noexcept {
    std::size_t size;
    std::memcpy(&size, block_.get(), kHeader);
    return {block_.get() + kHeader, size};
  }

 private:
  static constexpr std::size_t kHeader = sizeof(std::size_t);
  std::unique_ptr<char[]> block_;  // the size, then the bytes
};

class FindingString {
 public:
  // The empty text.
  constexpr FindingString() noexcept = default;
  // A view of a literal. consteval, so a pointer into run-time text (a
  // std::string's c_str(), a buffer) cannot reach it and is refused at
  // compile time. Through std::optional (whose assignment forwards its
  // argument, so it is no longer a constant) spell it FindingString("...").
  consteval FindingString(const char* text) : FindingString(StaticText(text)) {}
  // A view of `text`; an absent StaticText views the empty text. Not consteval:
  // a StaticText could only be made from a constant, wherever it is now.
  constexpr FindingString(StaticText text) noexcept : fixed_(text.has_value() ? text.view().data() : "") {}

  // A copy of run-time text. A named call rather than a conversion, so that
  // no copy is ever made unseen.
  [[nodiscard]] static FindingString copy(std::string_view text);
  // Takes `text` over: its characters are copied once into this text's own
  // block, and `text` is left empty.
  explicit FindingString(std::string&& text);
  // Takes a written block over (text made in place, without a std::string
  // on the way).
  explicit FindingString(TextBlock&& text) noexcept;

  FindingString(const FindingString& other);
  FindingString& operator=(const FindingString& other);
  // A moved-from text is empty.
  FindingString(FindingString&& other) noexcept;
  FindingString& operator=(FindingString&& other) noexcept;
  ~FindingString() = default;

  std::string_view view() const noexcept { return owned_ ? owned_.view() : std::string_view(fixed_); }
  operator std::string_view() const noexcept { return view(); }
  // A copy, for callers that keep a std::string (explicit, so none is made unseen).
  explicit operator std::string() const { return std::string(view()); }

  const char* data() const noexcept { return owned_ ? owned_.view().data() : fixed_; }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }
  // Whether the text is this object's own copy rather than a view of fixed text.
  bool owned() const noexcept { return static_cast<bool>(owned_); }

  friend bool operator==(const FindingString& a, const FindingString& b) noexcept {
    return a.view() == b.view();
  }
  // Any other text: a literal, a std::string, a std::string_view. One template
  // rather than an overload per kind, which a literal would find ambiguous.
  template <class Text>
  requires(std::is_convertible_v<const Text&, std::string_view> &&
           !std::is_same_v<Text, FindingString>) friend bool
  operator==(const FindingString& a, const Text& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const FindingString& text);

 private:
  // A fixed text; "" when the text is owned. It ends at its NUL (see
  // StaticText), so its size need not be kept: a finding's four texts then
  // take two pointers each.
  const char* fixed_ = "";
  // The text this object owns, or no block for a view. Never holds the empty
  // text: that takes no room. Never written after it is made.
  TextBlock owned_;
};

}  // namespace dadeduzevov
